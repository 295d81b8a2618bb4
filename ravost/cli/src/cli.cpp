// The ravost commands: arguments to values, one calculation, one output.
#include "ravost/cli/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ravost/cli/batch.h"
#include "common/output_file.h"
#include "ravost/cli/calc.h"
#include "ravost/cli/spread.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"
#include "ravost/output/tab_format.h"
#include "ravost/output/writer.h"

namespace ravost::cli {

namespace {

// Status 0 goes with a finished output, even an empty materials listing. Status 1 covers a
// NoAnswer from a calculation and an output that could not be written. Status 2 covers bad
// arguments and the remaining Error exceptions that Run catches.
constexpr int kExitOk = 0;
constexpr int kExitNoAnswer = 1;
constexpr int kExitUsage = 2;

// These words must agree with the names Run hands to wanted(). A listed word switches off the
// set-up of the other commands, so a name added here without its own block in Run leaves the
// parser with no command to match.
constexpr const char* kCommands[] = {"range", "stopping", "table",     "stack", "thickness",
                                     "incident", "punch", "materials", "batch"};

// A bad argument: reported as "ravost COMMAND: message", exit status 2.
struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What every calculating command takes.
struct Common {
  // The options stay text until after parsing, so that Conditions() can put the typed text into
  // its error message.
  std::string model = "fit";
  std::string omega = "250";  // eV, or an energy with its unit
  // Empty means not given; ChooseFormat then decides from the output name or the terminal.
  std::string format;
  // "-" stands for standard output, and both ChooseFormat and Emit test for exactly this string.
  std::string output = "-";

  // Turns the two texts into the conditions the calculations take. The model is parsed first and
  // outside the try block, so its error passes on unchanged, while a failure over omega gains the
  // option's name and the typed text. It throws Error; Run rethrows that as Usage.
  physics::Conditions Conditions() const {
    const physics::Model m = physics::ParseModel(model);
    try {
      return physics::Conditions(ParseOmegaEv(omega), m);
    } catch (const Error& e) {
      throw Error("--omega \"" + omega + "\": " + e.what());
    }
  }
};

// The parser keeps references to the fields of c and writes to them during parse(), so c must
// outlive the parser's use of it. Run passes one Common to several commands, which works because a
// single command is parsed per run.
void AddCommon(CLI::App* cmd, Common& c, bool withFormat = true) {
  cmd->add_option("--model", c.model, "Stopping model: fit (the interactive program's) or evaluated")
      ->type_name("fit|evaluated")
      ->capture_default_str();
  cmd->add_option("--omega", c.omega, "Cut-off of the restricted energy loss REL: eV, or with a unit (0.25keV)")
      ->type_name("EV")
      ->capture_default_str();
  if (withFormat)
    cmd->add_option("-f,--format", c.format,
                    "Output format (default: text on a terminal, else csv; with -o, from the file's extension)")
        ->type_name(std::string(output::FormatNames()));
  cmd->add_option("-o,--output", c.output, "Write to FILE instead of standard output (put in place when complete)")
      ->type_name("FILE");
}

// Three sources in falling priority: an explicit --format, the extension of the output file, then
// whether standard output is a terminal. A bad --format is an error and does not fall through to
// the next source.
output::Format ChooseFormat(const Common& c) {
  if (!c.format.empty()) {
    try {
      return output::ParseFormat(c.format);
    } catch (const std::invalid_argument& e) {
      throw Usage(std::string("--format: ") + e.what());
    }
  }
  if (c.output != "-") {
    // The last dot counts, so "run.v2.json" gives "json". With a dot only in a directory, as in
    // "a.b/c", the extension becomes "b/c", which matches no format and ends in text.
    const std::size_t dot = c.output.rfind('.');
    if (dot != std::string::npos) {
      const std::string ext = c.output.substr(dot + 1);
      for (output::Format f : {output::Format::Csv, output::Format::Tsv, output::Format::Json, output::Format::Jsonl,
                               output::Format::Tab})
        if (ext == output::FormatName(f)) return f;
    }
    // A file name with no extension, or with one that matches none of the formats above, gets
    // text. The terminal is not asked about here, because the output does not go there.
    return output::Format::Text;
  }
  // A pipe or a redirection gets csv, so the same command prints text for a reader and csv for the
  // next program.
  return isatty(STDOUT_FILENO) ? output::Format::Text : output::Format::Csv;
}

// Writes the whole output to standard output or, through a temporary name, to the file.
bool Emit(const std::string& path, const std::string& bytes, std::string& error) {
  if (path == "-") {
    // write() may take fewer bytes than offered, so the loop goes on from where the last call
    // stopped: of 10000 bytes with 4096 accepted, the next call offers the remaining 5904. An
    // empty output makes no call and succeeds.
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      // A signal can interrupt the call before a byte is written; that is no failure, and the same
      // bytes are offered again.
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as a failure too, since done would not advance and the loop would never end.
      if (n <= 0) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  return outfile::WriteWholeFile(path, bytes, error);
}

// A material or layer as the title shows it, as typed ("isobutane 50mbar 293K",
// "mylar I=78.7eV": the options in force are seen), on one line.
std::string TitleText(std::string_view text) {
  // Each run of blanks becomes one space, and leading blanks vanish because nothing is added while
  // out is empty: "  mylar \t 2um " comes out as "mylar 2um".
  std::string out;
  for (char c : text) {
    // The blanks are spelt out, so the test does not depend on the locale and the bytes of a
    // multi-byte UTF-8 character are copied unchanged.
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  // One pop is enough, as the loop never puts two spaces in a row.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Rethrows a parse failure as Usage, with a prefix that tells the user which argument was wrong.
// The helpers below do the same for layers, energies and grids.
physics::Ion ParseIon(const std::string& text) {
  try {
    return physics::Ion::Parse(text);
  } catch (const Error& e) {
    throw Usage(std::string("ion: ") + e.what());
  }
}

// Keeps the order of the command line, which is the order the ion passes the layers and the order
// --in counts them. The first layer that fails ends the run, and its text is quoted in the
// message.
std::vector<GivenLayer> ParseLayers(const std::vector<std::string>& texts) {
  std::vector<GivenLayer> layers;
  for (const std::string& t : texts) {
    try {
      layers.push_back(MakeGivenLayer(t));
    } catch (const Error& e) {
      throw Usage("--layer \"" + t + "\": " + e.what());
    }
  }
  return layers;
}

// The parameter what is the argument's name as the message shows it: a plain word for a
// positional, the option itself for an option. Callers still have to convert the result with
// EnergyPerNucleon or TotalEnergy, which need the ion's a().
matter::Energy ParseEnergyArgument(const std::string& text, std::string_view what) {
  try {
    return matter::ParseEnergy(text);
  } catch (const Error& e) {
    throw Usage(std::string(what) + " \"" + text + "\": " + e.what());
  }
}

// Joins the grids in the order given, without sorting or removing repeated energies. With no grid
// the result is empty, which the caller takes as the cue for a default or an error.
std::vector<double> GridArguments(const std::vector<std::string>& grids, std::string_view option) {
  std::vector<double> energies;
  for (const std::string& g : grids) {
    try {
      const std::vector<double> part = ParseGrid(g);
      energies.insert(energies.end(), part.begin(), part.end());
    } catch (const Error& e) {
      throw Usage(std::string(option) + ": " + e.what());
    }
  }
  return energies;
}

// What a command hands over to be printed: Run fills both parts, and Finish renders them together.
struct Outcome {
  output::Table table;
  output::Meta meta;
};

// The common end of the commands other than batch: choose the format, render, write. A table that
// the format cannot show is thrown as Usage for Run to report, but a failed write is reported here
// and returned as status 1.
int Finish(const Outcome& o, const Common& c, std::string_view command) {
  const output::Format format = ChooseFormat(c);
  std::string bytes;
  try {
    // The whole output is built in memory before Emit is called, so a rendering failure leaves
    // standard output and the target file untouched.
    bytes = output::Render(o.table, o.meta, format);
  } catch (const std::invalid_argument& e) {
    throw Usage(std::string("--format ") + std::string(output::FormatName(format)) + ": " + e.what());
  }
  std::string error;
  if (!Emit(c.output, bytes, error)) {
    std::cerr << "ravost " << command << ": " << error << "\n";
    return kExitNoAnswer;
  }
  return kExitOk;
}

}  // namespace

// An exact, case-sensitive comparison with the listed words. Run relies on it to decide whether to
// set up one command or all of them.
bool IsCommand(std::string_view word) {
  for (const char* c : kCommands)
    if (word == c) return true;
  return false;
}

// Reports on standard error, so nothing reaches a program reading standard output, and returns the
// same status as a bad argument. The list of names is built from kCommands and so follows it.
int UnknownCommand(std::string_view word) {
  std::string names;
  for (const char* c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c);
  std::cerr << "ravost: no command named \"" << word << "\" (" << names
            << "; ravost alone is the interactive program)\n";
  return 2;
}

// Also the footer of the parser's own help in Run. The text is a literal, so the pointer stays
// valid for the whole run.
const char* CommandSummary() {
  return "Commands (ravost COMMAND --help for each):\n"
         "  range, stopping  R, S and REL of an ion in a material at energies or on a grid\n"
         "  table            a range table; --format tab writes the interactive program's .tab file\n"
         "  stack            the traverse of layers: entry energy, loss, exit energy, or the stop\n"
         "  thickness        the degrader thickness for a wanted residual energy\n"
         "  incident         the incident energy from a residual energy or a loss (both roots)\n"
         "  punch            the punch-through energy of a stack\n"
         "  materials        list or search the material table\n"
         "  batch            JSON Lines of cases in, JSON Lines of results out, on all cores\n";
}

// Works in three stages: declare the options of the wanted command, parse, then fill one Outcome
// and pass it to Finish. The parser writes straight into the local variables declared between the
// command blocks, so they must stay in scope until the command has run. Problems in the last stage
// travel as exceptions to the handlers at the end, which choose the exit status.
int Run(int argc, char** argv) {
  CLI::App app{"ravost: range, stopping power and restricted energy loss of ions in matter", "ravost"};
  app.set_version_flag("--version", std::string("ravost ") + NT_VERSION);
  // Exactly one command: none, or a second one, is a parse error.
  app.require_subcommand(1, 1);
  app.footer(CommandSummary());

  // Only the command asked for is set up (each takes the option parser a fair share of a
  // start-up); --help, --version or a word that is no command set up all of them.
  const std::string commandName = argc > 1 ? argv[1] : "";
  // For "ravost table ..." this is false and the table block alone runs. With no argument the name
  // is empty, which is no command, so all is true.
  const bool all = !IsCommand(commandName);
  auto wanted = [&](std::string_view name) { return all || commandName == name; };
  // The pointer of a command that was not set up stays null, so the null test lets the dispatch
  // below ask about each command without knowing which ones exist.
  auto parsed = [](const CLI::App* cmd) { return cmd && cmd->parsed(); };

  // Several commands bind the same variables. They cannot disturb each other, since one command at
  // most gets parsed.
  Common common;
  std::string ionText, materialText;
  std::vector<std::string> energyTexts, grids, layerTexts;
  bool total = false;

  // range and stopping: the same table.
  std::vector<CLI::App*> rangeLike;
  for (const char* name : {"range", "stopping"}) {
    if (!wanted(name)) {
      // The null keeps the vector at two entries, because the dispatch reads rangeLike[0] and
      // rangeLike[1] unconditionally.
      rangeLike.push_back(nullptr);
      continue;
    }
    CLI::App* cmd = app.add_subcommand(name, "Range R, stopping power S and REL of an ion in a material");
    cmd->add_option("ion", ionText, "The ion: 12C, C-12, p, d, t, alpha, 238U")->required();
    cmd->add_option("material", materialText,
                    "The material: a name (mylar, Si, water), a formula (H2O), with options (\"CH2 0.93g/cm3\")")
        ->required();
    // Not required, since a grid can take its place; whether there is an energy at all is checked
    // after parsing.
    cmd->add_option("energies", energyTexts, "Energies with units: 10MeV/u, 120MeV, 2GeV");
    cmd->add_option("-e,--energies", grids,
                    "An energy grid FROM:TO:logCOUNT or FROM:TO:STEP, in MeV/u (MeV with --total); repeatable")
        ->type_name("GRID");
    cmd->add_flag("--total", total, "The grid's energies are total kinetic energies (MeV), not per nucleon");
    AddCommon(cmd, common);
    cmd->footer(std::string("Example:\n  ravost ") + name + " 12C mylar 10MeV/u 100MeV/u\n  ravost " + name +
                " p Si --energies 0.1:1000:log40 --format csv");
    rangeLike.push_back(cmd);
  }

  // The parser accepts any text for the unit; it is checked in the table branch below. An empty
  // label means that one is made from the material.
  std::string unit = "mg/cm2", label;
  CLI::App* table = nullptr;
  if (wanted("table")) {
    table = app.add_subcommand("table", "A range table: R, S and REL over an energy grid");
    table->add_option("ion", ionText, "The ion")->required();
    table->add_option("material", materialText, "The material")->required();
    // This command has neither positional energies nor --total, so in the branch it shares with
    // range those variables keep their empty and false defaults.
    table->add_option("-e,--energies", grids, "An energy grid in MeV/u (default: the 48 energies 0.25 ... 1627.25)")
        ->type_name("GRID");
    table->add_option("--unit", unit, "Unit of the ranges")->type_name("mg/cm2|um")->capture_default_str();
    table
        ->add_option("--label", label,
                     "Material label in the .tab title (default: the interactive program's, e.g. 2-H;1-O;Solid)")
        ->type_name("TEXT");
    AddCommon(table, common);
    table->footer(
        "The interactive program's .tab file, byte for byte:\n  ravost table He-4 H2O --format tab -o He-4.tab\n"
        "Example:\n  ravost table 12C mylar --unit um");
  }

  // Optional, so that "not given" stays distinct from every charge the user could type.
  std::optional<int> charge;
  std::string stragglingText = "ls", sigmaEnergyText;
  double sigmaThetaMrad = 0;
  bool noSpread = false;
  CLI::App* stack = nullptr;
  if (wanted("stack")) {
    stack = app.add_subcommand("stack", "The traverse of an ion through layers");
    stack->add_option("ion", ionText, "The ion")->required();
    stack->add_option("energies", energyTexts, "Incident energies with units: 120MeV, 10MeV/u")->required();
    stack->add_option("-l,--layer", layerTexts, "A layer: material and thickness (\"mylar 2um\"); repeatable, in order")
        ->required()
        ->type_name("TEXT");
    stack->add_option("--charge", charge, "Charge state for B rho (default: fully stripped)")->type_name("Q");
    stack->add_option("--straggling", stragglingText, "Energy straggling: ls (Lindhard-Sorensen) or bohr")
        ->type_name("ls|bohr")
        ->capture_default_str();
    stack->add_option("--sigma-e", sigmaEnergyText, "The incident beam's own energy spread, 1 sigma, with its unit")
        ->type_name("ENERGY");
    stack->add_option("--sigma-theta", sigmaThetaMrad, "The incident beam's own angular spread, 1 sigma, mrad")
        ->type_name("MRAD");
    stack->add_flag("--no-spread", noSpread, "The stopping model's mean values alone, without the spread columns");
    AddCommon(stack, common);
    stack->footer(
        "Behind each layer also the spread and the beam, an addition to the stopping model (docs/straggling.md):\n"
        "sigma_E [MeV], sigma_stop [mg/cm2] (stop depth), sigma_theta [mrad], tof and tof_sum [ns] (need a\n"
        "density), beta, gamma, p [MeV/c], Brho [T m]; --no-spread leaves them out.\n"
        "Example:\n  ravost stack 12C 50MeV/u --layer \"mylar 2um\" --layer \"isobutane 50mbar 6cm\" --layer \"Si "
        "300um\"");
  }

  std::string residualText, energyText;
  CLI::App* thickness = nullptr;
  if (wanted("thickness")) {
    thickness = app.add_subcommand("thickness", "The degrader thickness for a wanted residual energy");
    thickness->add_option("ion", ionText, "The ion")->required();
    thickness->add_option("material", materialText, "The degrader's material")->required();
    thickness->add_option("energy", energyText, "The incident energy with its unit")->required();
    thickness->add_option("residual", residualText, "The wanted residual energy with its unit")->required();
    AddCommon(thickness, common);
    thickness->footer("Example:\n  ravost thickness 12C Al 120MeV 60MeV");
  }

  std::string lossText;
  // Counted from 1 as the user sees it; the calculation gets the index counted from 0.
  std::size_t measured = 1;
  CLI::App* incident = nullptr;
  // Kept so that count() can tell after parsing which of the two was given. They are set in the
  // incident block and used in the incident branch, so they are never followed while null.
  CLI::Option *residualOpt = nullptr, *lossOpt = nullptr;
  if (wanted("incident")) {
    incident = app.add_subcommand("incident", "The incident energy from a residual energy or a loss");
    incident->add_option("ion", ionText, "The ion")->required();
    incident->add_option("-l,--layer", layerTexts, "A layer, in order; repeatable")->required()->type_name("TEXT");
    residualOpt = incident->add_option("--residual", residualText, "The energy measured behind the last layer")
                      ->type_name("ENERGY");
    lossOpt =
        incident->add_option("--loss", lossText, "The energy lost in layer N (a ΔE detector)")->type_name("ENERGY");
    incident->add_option("--in", measured, "The layer of --loss, counted from 1")
        ->type_name("N")
        ->capture_default_str();
    // Giving both is refused during parsing. Giving neither passes the parser and is caught in the
    // incident branch.
    residualOpt->excludes(lossOpt);
    AddCommon(incident, common);
    incident->footer(
        "Examples:\n  ravost incident 4He --layer \"Si 20um\" --loss 3MeV\n"
        "  ravost incident 12C --layer \"mylar 2um\" --layer \"Si 300um\" --residual 40MeV");
  }

  CLI::App* punch = nullptr;
  if (wanted("punch")) {
    punch = app.add_subcommand("punch", "The punch-through energy of a stack");
    punch->add_option("ion", ionText, "The ion")->required();
    punch->add_option("-l,--layer", layerTexts, "A layer, in order; repeatable")->required()->type_name("TEXT");
    AddCommon(punch, common);
    punch->footer("Example:\n  ravost punch p --layer \"Si 300um\" --layer \"Si 1mm\"");
  }

  std::string part;
  CLI::App* materials = nullptr;
  if (wanted("materials")) {
    materials = app.add_subcommand("materials", "List or search the material table");
    materials->add_option("text", part, "Show only the materials whose names or formula contain TEXT");
    AddCommon(materials, common);
    materials->footer("Example:\n  ravost materials butane");
  }

#ifndef RAVOST_BATCH_IN_HELPER  // else ravost batch runs the helper before this (batch_helper.cpp)
  // The call of RunBatchCommand below needs the same guard, because batch and batchOptions exist
  // only inside it.
  BatchOptions batchOptions;
  CLI::App* batch = nullptr;
  if (wanted("batch")) {
    batch = app.add_subcommand("batch", "JSON Lines of cases in, JSON Lines of results out, in input order");
    // The batch command has its own output option in BatchOptions and does not call AddCommon, so
    // --model, --omega and --format are not options of it.
    batch->add_option("input", batchOptions.input, "The cases, one JSON object a line (- for standard input)")
        ->capture_default_str();
    batch->add_option("-o,--output", batchOptions.output, "Write the results to FILE (put in place when complete)")
        ->type_name("FILE");
    batch->add_option("-j,--threads", batchOptions.threads, "Threads (default: all cores)")->type_name("N");
    batch
        ->add_option("--first-line", batchOptions.firstLine,
                     "The number of the first input line, for a shard of a larger file")
        ->type_name("N")
        ->capture_default_str();
    batch->add_flag("--no-progress", batchOptions.noProgress, "No progress bar even on a terminal");
    batch->footer(BatchHelp());
  }
#endif

  try {
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before its handler; otherwise --help would be reported as a bad argument with
    // status 2. For them app.exit prints the text and returns 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Printed here instead of through app.exit, which would return the parser's own error code in
    // place of status 2.
    std::cerr << "ravost " << commandName << ": " << e.what() << " (ravost " << commandName << " --help)\n";
    return kExitUsage;
  }

  try {
#ifndef RAVOST_BATCH_IN_HELPER
    // Must come before the ion is parsed below, as batch has no such argument and ionText would
    // still be empty.
    if (parsed(batch)) return RunBatchCommand(batchOptions);
#endif

    Outcome o;
    // Handled ahead of the ion and the conditions, because a listing has neither.
    if (parsed(materials)) {
      o.table = MaterialsTable(part);
      // MakeMeta wants conditions, so it gets default ones; model and omega are then cleared, lest
      // the output claim that the listing depends on them.
      o.meta = MakeMeta("materials", physics::Conditions());
      o.meta.model.reset();
      o.meta.omega.reset();
      if (!part.empty()) o.meta.Add("search", part);
      if (!part.empty() && o.table.size() == 0) {
        // An empty listing is an answer, but a misspelt name deserves a hint.
        const std::string hint = matter::DidYouMean(part);
        // The hint goes to standard error, which leaves the empty table on standard output
        // readable by a program. The run still ends through Finish, with status 0 if the write
        // succeeds.
        std::cerr << "ravost materials: no material's name, alias or formula contains \"" << part << "\""
                  << (hint.empty() ? "" : "; " + hint) << "\n";
      }
      return Finish(o, common, commandName);
    }

    // A lambda called on the spot lets the value be const although its making needs a try block.
    const physics::Conditions conditions = [&] {
      try {
        return common.Conditions();
      } catch (const Error& e) {
        throw Usage(e.what());
      }
    }();
    const physics::Ion ion = ParseIon(ionText);
    o.meta = MakeMeta(commandName, conditions);
    o.meta.ion = ion.name();

    // Called only in the branches that take a material argument; the layer commands never set
    // materialText.
    auto material = [&]() {
      try {
        return MakeGivenMaterial(materialText);
      } catch (const Error& e) {
        throw Usage("material \"" + materialText + "\": " + e.what());
      }
    };

    if (parsed(rangeLike[0]) || parsed(rangeLike[1]) || parsed(table)) {
      const GivenMaterial m = material();
      // Energies per nucleon, the typed ones first and then those of the grids, each in the order
      // given.
      std::vector<double> energies;
      // A total energy is divided among the nucleons here: with a() equal to 12, 120MeV becomes 10
      // MeV/u, the same as typing 10MeV/u.
      for (const std::string& t : energyTexts)
        energies.push_back(matter::EnergyPerNucleon(ParseEnergyArgument(t, "energy"), ion.a()));
      std::vector<double> grid = GridArguments(grids, "--energies");
      // Applies to the grid alone, as a typed energy carries its own unit. With a() equal to 12, a
      // grid value of 24 MeV becomes 2 MeV/u.
      if (total)
        for (double& e : grid) e /= ion.a();
      energies.insert(energies.end(), grid.begin(), grid.end());
      o.meta.title = ion.name() + " in " + TitleText(m.text);
      o.meta.materials.push_back(Describe(m, conditions.model()));
      if (parsed(table)) {
        if (unit != "mg/cm2" && unit != "um") throw Usage("--unit: \"" + unit + "\" is not mg/cm2 or um");
        // The built-in grid is a fallback, not an addition: one energy from the user replaces it
        // entirely.
        if (energies.empty())
          for (float e : tab::Grid()) energies.push_back(e);
        o.table = TabTable(ion, m, energies, unit == "um", conditions);
        // Replaces the name set earlier with the interactive program's form. The title was built
        // above and keeps ion.name().
        o.meta.ion = ProgramIonName(ion);
        o.meta.Add("label", label.empty() ? ProgramLabel(m.material) : label);
      } else {
        // Unlike table, these commands have no default grid, so an empty list is an error.
        if (energies.empty()) throw Usage("no energy: give energies (10MeV/u) or --energies GRID");
        o.table = RangeTable(ion, m, energies, conditions);
      }
      return Finish(o, common, commandName);
    }

    if (parsed(thickness)) {
      const GivenMaterial m = material();
      // Thickness works with total energies, the reverse of the range branch: 10MeV/u becomes 120
      // MeV when a() is 12.
      const double e = matter::TotalEnergy(ParseEnergyArgument(energyText, "energy"), ion.a());
      const double r = matter::TotalEnergy(ParseEnergyArgument(residualText, "residual"), ion.a());
      o.meta.title = ion.name() + " through " + TitleText(m.text);
      o.meta.materials.push_back(Describe(m, conditions.model()));
      o.table = ThicknessTable(ion, m, e, r, conditions);
      return Finish(o, common, commandName);
    }

    // From here on the command is stack, incident or punch. All three require --layer, so the list
    // is not empty.
    const std::vector<GivenLayer> layers = ParseLayers(layerTexts);
    DescribeLayers(o.meta, layers, conditions.model());
    std::string through;
    // Gives for example "mylar 2um | Si 300um".
    for (const GivenLayer& l : layers) through += (through.empty() ? "" : " | ") + TitleText(l.text);
    o.meta.title = ion.name() + " through " + through;
    if (parsed(stack)) {
      std::vector<double> energies;
      for (const std::string& t : energyTexts)
        energies.push_back(matter::TotalEnergy(ParseEnergyArgument(t, "energy"), ion.a()));
      if (noSpread) {
        // Asks whether the option was typed, not what it holds: --straggling has the default "ls",
        // so its value cannot show that the user chose it. Refusing the mix tells the user that
        // the option would have had no effect.
        for (const char* name : {"--charge", "--straggling", "--sigma-e", "--sigma-theta"})
          if (stack->count(name) > 0) throw Usage(std::string("--no-spread leaves out the spread that ") + name + " is for");
        o.table = StackTable(ion, layers, energies, conditions);
      } else {
        SpreadRequest spread;
        try {
          spread.options.theory = physics::ParseStragglingTheory(stragglingText);
        } catch (const Error& e) {
          throw Usage(std::string("--straggling: ") + e.what());
        }
        // An empty value is passed on as it is, which leaves the choice of charge state to the
        // calculation.
        spread.options.charge = charge;
        // Converted like the beam energy itself, so a spread typed per nucleon is scaled to the
        // whole ion. Without the option sigmaEnergy keeps the default of SpreadRequest.
        if (!sigmaEnergyText.empty())
          spread.sigmaEnergy = matter::TotalEnergy(ParseEnergyArgument(sigmaEnergyText, "--sigma-e"), ion.a());
        // Written as a negated comparison so that NaN is refused too; a test for sigmaThetaMrad <
        // 0 would let it through.
        if (!(sigmaThetaMrad >= 0)) throw Usage("--sigma-theta: the angular spread is not a number >= 0 mrad");
        // From mrad to rad: 5 becomes 0.005.
        spread.sigmaAngle = 1e-3 * sigmaThetaMrad;
        // BeamStack takes the bare layers, without the typed text that GivenLayer carries along
        // for titles and messages.
        std::vector<physics::Layer> plain;
        for (const GivenLayer& l : layers) plain.push_back(l.layer);
        const physics::BeamStack beam(ion, plain, conditions, spread.options);
        o.table = SpreadStackTable(beam, energies, spread.sigmaEnergy, spread.sigmaAngle);
        DescribeSpread(o.meta, ion, spread, energies);
      }
    } else if (parsed(incident)) {
      if (!residualOpt->count() && !lossOpt->count()) throw Usage("give --residual ENERGY or --loss ENERGY");
      if (residualOpt->count()) {
        const double r = matter::TotalEnergy(ParseEnergyArgument(residualText, "--residual"), ion.a());
        o.table = IncidentForResidualTable(ion, layers, r, conditions);
      } else {
        // Must come before measured - 1 below, where an unsigned 0 would wrap round to a huge
        // index. With two layers, --in 2 becomes index 1 and --in 3 is refused.
        if (measured < 1 || measured > layers.size())
          throw Usage("--in " + std::to_string(measured) + ": the layers are counted from 1 to " +
                      std::to_string(layers.size()));
        const double loss = matter::TotalEnergy(ParseEnergyArgument(lossText, "--loss"), ion.a());
        o.table = IncidentForLossTable(ion, layers, measured - 1, loss, conditions);
      }
    } else if (parsed(punch)) {
      o.table = PunchTable(ion, layers, conditions);
    }
    return Finish(o, common, commandName);
  } catch (const Usage& e) {
    std::cerr << "ravost " << commandName << ": " << e.what() << "\n";
    return kExitUsage;
  } catch (const NoAnswer& e) {
    // A separate status lets a script tell a well-formed question that has no solution from a
    // mistyped command.
    std::cerr << "ravost " << commandName << ": no answer: " << e.what() << "\n";
    return kExitNoAnswer;
  } catch (const Error& e) {
    // Errors that no helper has tied to an argument, such as one thrown while a table is
    // calculated, end here without a prefix naming an option.
    std::cerr << "ravost " << commandName << ": " << e.what() << "\n";
    return kExitUsage;
  }
}

}  // namespace ravost::cli
