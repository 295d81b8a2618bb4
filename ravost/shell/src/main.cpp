// ravost: ranges, stopping powers and energy losses of ions in a stack of absorbers.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/launcher.h"
#include "ravost/cli/cli.h"
#include "ravost/setup.h"
#include "ravost/shell.h"
#include "ravost/table_file.h"

namespace {

constexpr int kBadSetupStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  // With a command it calculates and prints; without one it is the interactive program.
  // The interactive program takes options only, so any other first word is a command.
  if (argc > 1 && argv[1][0] != '-') {
    if (std::string_view(argv[1]) == "batch") return ravost::cli::RunBatchHelper(argc, argv);
    if (ravost::cli::IsCommand(argv[1])) return ravost::cli::Run(argc, argv);
    return ravost::cli::UnknownCommand(argv[1]);
  }
#if defined(__GLIBC__)
  // The interactive program's heap (well under a megabyte, the 300 KB picture and the
  // saved screen under a range table among it) grows in one step and is kept: without
  // separate mappings for the large blocks and without giving memory back on a free,
  // the run saves the system calls and the page work that the C library's defaults
  // spend on it.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
#endif
  pc::ProgramInfo info;
  info.name = "ravost";
  info.version = NT_VERSION;
  info.summary =
      "Range, stopping power and restricted energy loss of ions in up to five materials, "
      "the traverse of an absorber stack, and range tables written to .tab files.";
  info.helpFooter =
      "Main screen keys:\n"
      "  Left, Right (also K, M)   move the highlight along the menu bar\n"
      "  Enter                     run the highlighted item:\n"
      "      Ion        charge and mass number of the ion (Z A)\n"
      "      Energy     total kinetic energy of the ion, MeV\n"
      "      Travers    follow the ion through the absorber stack\n"
      "      Thickness  thickness of every material, in the current unit\n"
      "      Arrange    layer order as digits, e.g. 213 then Enter\n"
      "      Material   define a material again, or add one\n"
      "      Tabulate   range table of one material; Alt+W writes a .tab file\n"
      "      Omega ev   cut-off omega of the restricted energy loss, eV\n"
      "  Alt+M (also 2)            switch thicknesses between mg/cm^2 and micrometres\n"
      "  Alt+R (also Ctrl+S)       densities of the materials, g/cm^3\n"
      "  Alt+X (also -)            energy behind a given depth of one material\n"
      "  F1                        help on the keys, the units in force and where files go\n"
      "  F2                        write the setup to a file (default ravost-setup.json)\n"
      "  Esc                       end the program\n"
      "In a range table: any key shows the next page, Esc returns, Ctrl+Q or Alt+W\n"
      "writes the table (Enter alone for the file name gives <ion>.tab).\n"
      "\n"
      "Key files (--keys): a line end is Enter; named keys in angle brackets, e.g.\n"
      "<Esc> <Left> <Right> <Alt-M> <Ctrl-Q>; \"<<\" types \"<\".\n"
      "Setups: --setup FILE starts with the ion, energy, omega, unit, materials,\n"
      "thicknesses, densities and layer order of FILE (JSON, as F2 writes it) instead of\n"
      "the start-up questions. At every exit the setup in force is kept in\n"
      "$XDG_STATE_HOME/ravost/last.json (default ~/.local/state/ravost/last.json), and\n"
      "--resume starts from it.\n"
      "\n"
      "Exit status: 0 when Esc ends the program; 3 when a headless run's keys ran out\n"
      "while it waited for one; 2 for a bad command line, key file or setup.\n"
      "\n" + std::string(ravost::cli::CommandSummary());
  std::string setupFile;
  bool resume = false;
  info.options = {
      {"--setup", "Start with the setup in FILE instead of the start-up questions", "FILE", &setupFile, nullptr},
      {"--resume", "Start with the setup in force when ravost last ended", "", nullptr, &resume}};

  std::optional<ravost::Setup> start;
  info.prepare = [&] {
    if (!setupFile.empty() && resume) {
      std::cerr << "ravost: choose one of --setup and --resume\n";
      return kBadSetupStatus;
    }
    std::string path = setupFile;
    if (resume) {
      path = ravost::LastSetupPath();
      if (path.empty()) {
        std::cerr << "ravost: --resume: no saved setup (neither XDG_STATE_HOME nor HOME is set)\n";
        return kBadSetupStatus;
      }
    }
    if (path.empty()) return 0;
    if (resume && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
      std::cerr << "ravost: --resume: no setup has been kept yet (" << path << " does not exist)\n";
      return kBadSetupStatus;
    }
    try {
      start = ravost::ReadSetupFile(path);
    } catch (const ravost::SetupError& e) {
      std::cerr << "ravost: " << (resume ? "--resume: " : "") << e.what() << "\n";
      return kBadSetupStatus;
    }
    return 0;
  };

  ravost::CalcState state;
  ravost::PosixTableFileSystem files;
  std::optional<ravost::Setup> inForce;
  const int status = pc::Launch(argc, argv, info, [&](pc::Machine& m) {
    ravost::Session s(m, state, files);
    s.startSetup = start ? &*start : nullptr;
    s.setupInForce = &inForce;
    return ravost::StartUp(s);
  });
  // Kept however the run ended, once the screen is given back; a failure does not
  // change the exit status.
  if (inForce) {
    std::string error;
    if (!ravost::SaveLastSetup(*inForce, error)) std::cerr << "ravost: the setup was not kept: " << error << "\n";
  }
  return status;
}
