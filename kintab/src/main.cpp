// kintab: tables of non-relativistic two-body reaction kinematics.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "kintab/console.h"
#include "kintab/run.h"

namespace {

constexpr const char* kDescription =
    "kintab: tables of non-relativistic two-body reaction kinematics.\n"
    "A projectile of mass M1 and laboratory energy E1 (MeV) strikes a target of mass M2\n"
    "at rest; the system splits into two bodies with mass ratio R = M3/M4. For each\n"
    "ratio kintab writes the centre-of-mass quantities and a table over the laboratory\n"
    "angle of body 3, on the terminal or on the printer. All parameters are typed at\n"
    "the prompts; a whole session can also be piped in on standard input.\n";

constexpr const char* kFooter =
    "Exit codes:\n"
    "  0    success\n"
    "  2    bad command line\n"
    "  3    a typed value is outside what the computation allows (N above 10, PrQ other\n"
    "       than 0, 1, -1, a step not positive, masses or a ratio not positive, E1\n"
    "       negative, no kinetic energy left for the outgoing pair, A not positive with\n"
    "       PrQ = 1, values that overflow double precision)\n"
    "  4    the printer path cannot be opened\n"
    "  100  the input ended, or could not be read, before the dialogue was complete\n"
    "  101  writing to the terminal or the printer failed\n"
    "  106  text that is not a number where a number is expected";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{kDescription, "kintab"};
  std::string printerPath = "kintab.prn";
  app.add_option("--printer", printerPath,
                 "Where the printer's lines go when P is chosen: a file (created or\n"
                 "truncated only then) or a device such as /dev/usb/lp0")
      ->type_name("PATH")
      ->capture_default_str();
  app.set_version_flag("--version", std::string("kintab ") + NT_VERSION);
  app.footer(kFooter);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);  // help and version: 0; errors: a message on stderr
    return status == 0 ? kintab::kExitOk : kintab::kExitUsage;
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
