// kintab's command line: without a command the interactive dialogue of the mass-ratio
// tables; `kintab reaction` and `kintab ratios` compute from arguments.
#include "kintab/cli.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "kintab/commands.h"
#include "kintab/console.h"
#include "kintab/run.h"

namespace {

constexpr const char* kDescription =
    "kintab: two-body reaction kinematics.\n"
    "\n"
    "Without a command, kintab is its interactive dialogue: tables of non-relativistic\n"
    "kinematics over mass ratios. A projectile of mass M1 and laboratory energy E1 (MeV)\n"
    "strikes a target of mass M2 at rest; the system splits into two bodies with mass\n"
    "ratio R = M3/M4. For each ratio kintab writes the centre-of-mass quantities and a\n"
    "table over the laboratory angle of body 3, on the terminal or on the printer. All\n"
    "parameters are typed at the prompts; a whole session can also be piped in on\n"
    "standard input.\n"
    "\n"
    "With a command it computes from its arguments and writes one table:\n"
    "  kintab reaction \"12C(d,p)13C\" --energy 15MeV --excitation 3.09MeV\n"
    "  kintab ratios --e1 100 --m1 12 --m2 197 --prq 0 --z 85 --a 209 --ratio 0.0609\n"
    "'kintab COMMAND --help' tells more.\n";

constexpr const char* kFooter =
    "Exit codes of the dialogue:\n"
    "  0    success\n"
    "  2    bad command line\n"
    "  3    a typed value is outside what the computation allows (N above 10, PrQ other\n"
    "       than 0, 1, -1, a step not positive or giving more than 100000 rows, masses or\n"
    "       a ratio not positive, E1 negative, no kinetic energy left for the outgoing\n"
    "       pair, A not positive with PrQ = 1, values that overflow double precision)\n"
    "  4    the printer path cannot be opened\n"
    "  100  the input ended, or could not be read, before the dialogue was complete\n"
    "  101  writing to the terminal or the printer failed\n"
    "  106  text that is not a number where a number is expected";

constexpr const char* kCommandExits =
    "Exit codes:\n"
    "  0  success\n"
    "  2  bad command line: an unknown option, a text that cannot be read (a nuclide, an\n"
    "     energy, an angle list, a layer, a format) or a reaction that cannot be\n"
    "     (charge or mass number not conserved, a nuclide without a known mass or\n"
    "     unbound)\n"
    "  3  values the computation refuses (a beam below threshold, a beam that stops\n"
    "     before the reaction depth, out-of-domain values of the ratio tables)\n"
    "  4  the output cannot be written\n"
    "Errors are one line on standard error; nothing is written on an error.";

constexpr const char* kReactionDescription =
    "Relativistic two-body kinematics of a reaction between named nuclides, with the\n"
    "AME2020 masses: for each laboratory angle of the ejectile its energy (both branches\n"
    "where it has two, labelled high and low), its centre-of-mass angle, the Jacobian\n"
    "dOmega_cm/dOmega_lab, and the recoil's angle and energy. The reaction is written\n"
    "target(projectile,ejectile)residual; the residual may be left out (it follows from\n"
    "the conservation of Z and A). Nuclides: 12C, C-12, c12, p, d, t, a or alpha, n.\n"
    "Energies: 15MeV, 2.5MeV/u, 1.2GeV, 500keV; a plain number is MeV. Angles in degrees.\n"
    "\n"
    "With --target-layer the beam is slowed down to the reaction depth and the ejectile\n"
    "(with --recoil also the recoil) followed out of the target at its angle and through\n"
    "the --detector layers, with the ravost physics library (the range-fit model unless\n"
    "--model says otherwise): per angle the energy behind the target and the energy left\n"
    "in each detector layer, or where the particle stops.\n"
    "\n"
    "With --measured-energy and --angle, the missing mass: the excitation energy of the\n"
    "residual that a measured ejectile energy at that angle gives.";

constexpr const char* kReactionExamples =
    "Examples:\n"
    "  kintab reaction \"12C(d,p)13C\" --energy 15MeV --excitation 3.089MeV --angles 0:180:10\n"
    "  kintab reaction --projectile 12C --target 197Au --ejectile 12C --energy 60MeV\n"
    "  kintab reaction \"12C(197Au,197Au)\" --energy 1GeV --angles 0:3.4:0.2 --format csv\n"
    "  kintab reaction \"7Li(p,n)7Be\" --energy 1.9MeV --classical\n"
    "  kintab reaction \"12C(d,p)\" --energy 15MeV --measured-energy 12.1MeV --angle 30\n"
    "  kintab reaction \"12C(d,p)13C\" --energy 15MeV --excitation 3.089MeV \\\n"
    "      --target-layer \"C 1mg/cm2\" --detector \"Si 20um\" --detector \"Si 1mm\" --angles 10:170:20\n";

constexpr const char* kRatiosDescription =
    "The dialogue's tables from arguments: non-relativistic kinematics of a projectile of\n"
    "mass M1 and energy E1 on a target of mass M2, splitting into two bodies of mass\n"
    "ratio R = M3/M4, one block per ratio, with the same numbers as the dialogue. The\n"
    "kinetic energy of the outgoing pair: --prq 0 none released, 1 from the Z, A\n"
    "systematics, -1 the Q value --qgg. The default format, blocks, is the dialogue's\n"
    "result blocks as on its printer, with line feeds (a form feed ends a block with two\n"
    "sweeps); the other formats give one table of all rows.";

constexpr const char* kRatiosExamples =
    "Examples:\n"
    "  kintab ratios --e1 100 --m1 12 --m2 197 --prq 0 --z 85 --a 209 --ratio 0.0609\n"
    "  kintab ratios --e1 100 --m1 12 --m2 197 --prq 1 --z 85 --a 209 --ratio 0.5 --ratio 1 --step 5\n"
    "  kintab ratios --e1 15 --m1 2 --m2 12 --prq -1 --qgg -0.367 --z 7 --a 14 --ratio 0.0769 --format csv\n";

std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (i == 0) arg = arg.substr(arg.rfind('/') + 1);  // the program by its name
    if (i) line += ' ';
    if (arg.find_first_of(" \t\"'()") == std::string::npos && !arg.empty()) {
      line += arg;
    } else {
      line += '\'';
      for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
      line += '\'';
    }
  }
  return line;
}

}  // namespace

namespace kintab {

int RunCommandLine(int argc, char** argv) {
  CLI::App app{kDescription, "kintab"};
  std::string printerPath = "kintab.prn";
  app.add_option("--printer", printerPath,
                 "Dialogue: where the printer's lines go when P is chosen: a file (created or\n"
                 "truncated only then) or a device such as /dev/usb/lp0")
      ->type_name("PATH")
      ->capture_default_str();
  app.set_version_flag("--version", std::string("kintab ") + NT_VERSION);
  app.footer(kFooter);
  app.require_subcommand(0, 1);

  kintab::ReactionArgs r;
  CLI::App* reaction = app.add_subcommand("reaction", "Kinematics of a reaction between named nuclides");
  reaction->description(kReactionDescription);
  reaction->footer(std::string(kReactionExamples) + "\n" + kCommandExits);
  reaction->add_option("REACTION", r.reaction, "The reaction, e.g. \"12C(d,p)13C\" or \"12C(d,p)\"");
  reaction->add_option("--projectile", r.projectile, "The projectile, e.g. d (instead of REACTION)")
      ->type_name("NUCLIDE");
  reaction->add_option("--target", r.target, "The target nucleus, e.g. 12C")->type_name("NUCLIDE");
  reaction->add_option("--ejectile", r.ejectile, "The ejectile, the product whose angle is given")
      ->type_name("NUCLIDE");
  reaction->add_option("--residual", r.residual, "The residual nucleus (default: from conservation)")
      ->type_name("NUCLIDE");
  reaction->add_option("--energy", r.energy, "Beam energy (in front of the target, when there is one)")
      ->type_name("ENERGY")
      ->required();
  reaction->add_option("--excitation", r.excitation, "Excitation energy of the residual (default 0)")
      ->type_name("ENERGY");
  reaction->add_option("--ejectile-excitation", r.ejectileExcitation,
                       "Excitation energy of the ejectile (default 0)")
      ->type_name("ENERGY");
  reaction->add_option("--q", r.q, "Ground-state Q value to use instead of the masses' (MeV)")
      ->type_name("ENERGY");
  reaction->add_option("--angles", r.angles,
                       "Laboratory angles of the ejectile in degrees: first:last:step, a list\n"
                       "10,20,45, or both")
      ->type_name("LIST")
      ->capture_default_str();
  reaction->add_flag("--classical", r.classical,
                     "Non-relativistic kinematics, the dialogue's formulas and numbers");
  reaction->add_flag("--allow-unbound", r.allowUnbound,
                     "Accept particle-unbound nuclides (8Be, 5He): their ground-state resonance");
  reaction->add_option("--measured-energy", r.measuredEnergy,
                       "Missing mass: the ejectile's measured energy (at the reaction, or behind\n"
                       "the target when --target-layer is given); needs --angle")
      ->type_name("ENERGY");
  reaction->add_option("--angle", r.angle, "Missing mass: the ejectile's laboratory angle (degrees)")
      ->type_name("DEGREES");
  reaction->add_option("--target-layer", r.targetLayer,
                       "The target as a layer, e.g. \"C 1mg/cm2\", \"CD2 0.5um\", \"Au 2mg/cm2\"")
      ->type_name("LAYER");
  reaction->add_option("--reaction-depth", r.depth,
                       "Depth of the reaction below the target's upstream face along its normal,\n"
                       "e.g. 0.25mg/cm2 or 1um (default: the middle)")
      ->type_name("THICKNESS");
  reaction->add_option("--target-tilt", r.tilt,
                       "Angle between beam and target normal, degrees, turned towards the\n"
                       "ejectile's side when positive (default 0)")
      ->type_name("DEGREES");
  reaction->add_option("--detector", r.detectors,
                       "A detector layer the ejectile crosses square, in order; once per layer,\n"
                       "e.g. --detector \"Si 20um\" --detector \"Si 1mm\"")
      ->type_name("LAYER");
  reaction->add_flag("--recoil", r.recoil, "Follow the recoil too (out of the target, through --recoil-detector)");
  reaction->add_option("--recoil-detector", r.recoilDetectors, "A detector layer of the recoil, in order")
      ->type_name("LAYER");
  reaction->add_option("--model", r.model, "Stopping model: fit (the range fit of ravost) or evaluated")
      ->type_name("MODEL")
      ->capture_default_str();
  reaction->add_option("--format", r.format,
                       "Output format: text, csv, tsv, json or jsonl (default: by the --output\n"
                       "file's extension, else text on a terminal and csv into a pipe or file)")
      ->type_name("FORMAT");
  reaction->add_option("-o,--output", r.output, "Where the table goes ('-': standard output)")
      ->type_name("PATH")
      ->capture_default_str();

  kintab::RatiosArgs q;
  CLI::App* ratios = app.add_subcommand("ratios", "The dialogue's mass-ratio tables from arguments");
  ratios->description(kRatiosDescription);
  ratios->footer(std::string(kRatiosExamples) + "\n" + kCommandExits);
  ratios->add_option("--e1", q.e1, "E1: laboratory energy of the projectile, MeV")->required();
  ratios->add_option("--m1", q.m1, "M1: projectile mass (any one unit, e.g. mass numbers)")->required();
  ratios->add_option("--m2", q.m2, "M2: target mass, same unit")->required();
  ratios->add_option("--prq", q.prq, "PrQ: 0 no energy release, 1 from Z and A, -1 the Q value --qgg")
      ->required();
  ratios->add_option("--z", q.z, "Z: charge number of the splitting system")->capture_default_str();
  ratios->add_option("--a", q.a, "A: mass number of the splitting system")->capture_default_str();
  ratios->add_option("--qgg", q.qgg, "Qgg: the Q value, MeV (with --prq -1)");
  ratios->add_option("--ratio", q.ratios, "R = M3/M4, once per ratio (at most 10)")->required();
  ratios->add_option("--step", q.step, "Step of the laboratory angle of body 3, degrees")
      ->capture_default_str();
  ratios->add_option("--format", q.format, "Output format: blocks, text, csv, tsv, json or jsonl")
      ->type_name("FORMAT")
      ->capture_default_str();
  ratios->add_option("-o,--output", q.output, "Where the output goes ('-': standard output)")
      ->type_name("PATH")
      ->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);  // help and version: 0; errors: a message on stderr
    return status == 0 ? kintab::kExitOk : kintab::kExitUsage;
  }

  if (reaction->parsed()) {
    r.commandLine = CommandLine(argc, argv);
    return kintab::RunReaction(r, std::cerr);
  }
  if (ratios->parsed()) {
    q.commandLine = CommandLine(argc, argv);
    return kintab::RunRatios(q, std::cerr);
  }

  kintab::FdInput input(0);
  kintab::StdioSink terminal(stdout, "\n", false);
  kintab::Session session;
  session.lines = &input;
  session.keys = &input;
  session.terminal = &terminal;
  session.errors = &std::cerr;
  session.printerPath = printerPath;
  session.openPrinter = kintab::OpenPrinter;
  return kintab::RunKintab(session);
}

}  // namespace kintab
