// ravost: ranges, stopping powers and energy losses of ions in a stack of absorbers.
#include <string>

#include "platform/launcher.h"
#include "ravost/cli/cli.h"
#include "ravost/shell.h"

int main(int argc, char** argv) {
  // With a command it calculates and prints; without one it is the interactive program.
  if (argc > 1 && ravost::cli::IsCommand(argv[1])) return ravost::cli::Run(argc, argv);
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
      "  Esc                       end the program\n"
      "In a range table: any key shows the next page, Esc returns, Ctrl+Q or Alt+W\n"
      "writes the table (Enter alone for the file name gives <ion>.tab).\n"
      "\n"
      "Key files (--keys): a line end is Enter; named keys in angle brackets, e.g.\n"
      "<Esc> <Left> <Right> <Alt-M> <Ctrl-Q>; \"<<\" types \"<\".\n"
      "Exit status: 0 when Esc ends the program; 3 when a headless run's keys ran out\n"
      "while it waited for one; 2 for a bad command line or key file.\n"
      "\n" + std::string(ravost::cli::CommandSummary());
  return pc::Launch(argc, argv, info, [](pc::Machine& m) { return ravost::StartUp(m); });
}
