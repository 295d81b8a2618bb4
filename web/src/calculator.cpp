// The calculator page's entry into the programs: a ravost or kintab command line, run by
// the programs' own command-line code (the same parsers, calculations and output writer),
// its standard output read back from the page's in-memory file system. The page shows
// each command line it runs, so that the same numbers can be had from a terminal.
#include <emscripten/bind.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kintab/cli.h"
#include "ravost/cli/calc.h"
#include "ravost/cli/cli.h"
#include "ravost/matter/units.h"
#include "ravost/output/json.h"
#include "ravost/physics/error.h"
#include "ravost/physics/ion.h"

namespace {

constexpr const char* kResultPath = "/tmp/nt-result";

struct CommandResult {
  int status = 0;
  std::string output;  // what the command wrote (the table in the asked format)
  std::string errors;  // what it said on standard error (and help texts)
};

// Runs `program`'s command line `args` (without the program's name). What it writes to
// standard output (the table) goes to a file and is read back; std::cout and std::cerr
// (help texts, errors) are captured.
template <class Run>
CommandResult RunCommand(const char* program, const std::vector<std::string>& args, Run run) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  CommandResult r;
  ::umask(022);  // emscripten starts with 0777: files written would be unreadable
  const int file = ::open(kResultPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int saved = ::dup(STDOUT_FILENO);
  if (file < 0 || saved < 0 || ::dup2(file, STDOUT_FILENO) < 0) {
    r.status = 70;
    r.errors = std::string(program) + ": cannot capture the output: " + std::strerror(errno) + "\n";
    if (file >= 0) ::close(file);
    if (saved >= 0) ::close(saved);
    return r;
  }
  ::close(file);

  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  try {
    r.status = run(static_cast<int>(argv.size()), pointers.data());
  } catch (const std::exception& e) {
    err << program << ": " << e.what() << "\n";
    r.status = 70;
  }
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);

  std::ifstream result(kResultPath, std::ios::binary);
  r.output.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  r.errors = out.str() + err.str();
  return r;
}

CommandResult Ravost(const std::vector<std::string>& args) {
  if (args.empty() || !ravost::cli::IsCommand(args[0])) {
    CommandResult r;
    r.status = 2;
    r.errors = "ravost: the calculator runs commands only (range, stack, ...)\n";
    return r;
  }
  return RunCommand("ravost", args, ravost::cli::Run);
}

CommandResult Kintab(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "reaction" && args[0] != "ratios")) {
    CommandResult r;
    r.status = 2;
    r.errors = "kintab: the calculator runs the reaction and ratios commands only\n";
    return r;
  }
  return RunCommand("kintab", args, kintab::RunCommandLine);
}

// The ion of charge number z and mass number a by its name ("C-12"), for the page's Z/A
// fields; the library's message when there is none.
CommandResult IonName(int z, int a) {
  CommandResult r;
  try {
    r.output = ravost::physics::Ion(z, a).name();
  } catch (const ravost::Error& e) {
    r.status = 2;
    r.errors = std::string("ion Z = ") + std::to_string(z) + ", A = " + std::to_string(a) + ": " + e.what();
  }
  return r;
}

// The energy of the ion through the stack against the depth, for the page's chart: every
// layer cut into `steps` equal slices of its own material and traversed by the library,
// so that the curve is the library's own traverse. JSON: {"depth":[mg/cm2...],
// "energy":[MeV...],"faces":[mg/cm2 at each layer's back face...]}; the last point is
// the stop when the ion stops.
CommandResult StackProfile(const std::string& ionText, const std::vector<std::string>& layerTexts,
                           const std::string& energyText, double omegaEv, const std::string& model, int steps) {
  CommandResult r;
  try {
    namespace phys = ravost::physics;
    const phys::Ion ion = phys::Ion::Parse(ionText);
    const phys::Conditions conditions(omegaEv, phys::ParseModel(model));
    const double energy = ravost::matter::TotalEnergy(ravost::matter::ParseEnergy(energyText), ion.a());
    if (steps < 1 || steps > 1000) throw ravost::Error("steps must lie in 1..1000");
    std::vector<phys::Layer> slices;
    std::vector<double> faces;
    double depth = 0;
    for (const std::string& text : layerTexts) {
      const phys::Layer layer = ravost::cli::MakeGivenLayer(text).layer;
      for (int i = 0; i < steps; ++i) slices.push_back(phys::Layer{layer.material, layer.thickness / steps});
      depth += layer.thickness;
      faces.push_back(depth);
    }
    const phys::Traversal t = phys::Traverse(ion, slices, energy, conditions);
    std::string depths = "[0", energies = "[";
    ravost::output::AppendJsonNumber(energies, energy);
    double at = 0;
    for (std::size_t i = 0; i < t.layers.size(); ++i) {
      const phys::LayerPassage& p = t.layers[i];
      depths += ',';
      energies += ',';
      ravost::output::AppendJsonNumber(depths, p.stopped ? at + p.stopDepth : at + slices[i].thickness);
      ravost::output::AppendJsonNumber(energies, p.exitEnergy);
      at += slices[i].thickness;
    }
    std::string facesJson = "[";
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (i) facesJson += ',';
      ravost::output::AppendJsonNumber(facesJson, faces[i]);
    }
    r.output = "{\"depth\":" + depths + "],\"energy\":" + energies + "],\"faces\":" + facesJson + "]}";
  } catch (const ravost::Error& e) {
    r.status = 2;
    r.errors = e.what();
  }
  return r;
}

}  // namespace

EMSCRIPTEN_BINDINGS(nuclear_tools) {
  emscripten::register_vector<std::string>("StringList");
  emscripten::value_object<CommandResult>("CommandResult")
      .field("status", &CommandResult::status)
      .field("output", &CommandResult::output)
      .field("errors", &CommandResult::errors);
  emscripten::function("ravost", &Ravost);
  emscripten::function("kintab", &Kintab);
  emscripten::function("ionName", &IonName);
  emscripten::function("stackProfile", &StackProfile);
  emscripten::function("version", +[] { return std::string(NT_VERSION); });
}
