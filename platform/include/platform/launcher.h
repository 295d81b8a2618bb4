// Starting a program on the machine: command-line options, choice of host
// (headless, terminal, window), dumps at the end of a headless run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pc {

// An option of the program itself, read beside the launcher's own.
struct ProgramOption {
  std::string name;              // "--setup"
  std::string help;              // one line for --help
  std::string typeName;          // "FILE" for an option with a value; empty for a flag
  std::string* value = nullptr;  // receives the value (an option with a value)
  bool* flag = nullptr;          // set when the flag is given
};

struct ProgramInfo {
  std::string name;        // "ravost"
  std::string version;     // "1.0.0"
  std::string summary;     // one line for --help
  std::string helpFooter;  // further text for --help (key map and so on)
  std::vector<ProgramOption> options;
  // Runs once the command line has been read and before any host or screen is made;
  // a status other than 0 ends the run with that status (the hook writes its own
  // message to standard error).
  std::function<int()> prepare;
};

// The program itself: runs on the machine and returns its exit status.
using Program = std::function<int(Machine&)>;

// Parses the options, builds the host and the machine, runs the program and returns
// the process exit status:
//   --keys FILE        headless run, keys from FILE ("-" = standard input)
//   --screenshot PNG   headless: the screen at the end as a PNG
//   --screen-text FILE headless: the cell view at the end as UTF-8 text
//   --sound-log FILE   headless: every tone as "HZ MS" per line
//   --terminal         the terminal presenter
//   --window           the window presenter
//   --no-graphics      pretend that no graphics adapter exists
//   --help, --version
// With no presenter option: headless from standard input (screen text to standard
// output at the end) when standard input is not a terminal; else a window when a
// display can be opened; else the terminal.
int Launch(int argc, char** argv, const ProgramInfo& info, const Program& program);

}  // namespace pc
