// The dialogue and the run loop of kintab, on explicit devices so that a whole session
// can run against in-memory fakes.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/numread.h"
#include "kintab/output.h"

namespace kintab {

// Exit status of the program.
enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,          // bad command line
  kExitRefused = 3,        // a typed value outside what the computation allows
  kExitPrinterOpen = 4,    // the printer path cannot be opened
  kExitEndOfInput = 100,   // input ended before the dialogue was complete
  kExitWriteFailed = 101,  // writing to the terminal or the printer failed
  kExitNotANumber = 106,   // text that is not a number where a number is expected
};

struct Session {
  num::LineSource* lines = nullptr;  // the typed lines
  KeySource* keys = nullptr;         // single keys (device choice, pauses)
  LineSink* terminal = nullptr;
  std::ostream* errors = nullptr;    // error reports and the printer notice
  std::string printerPath = "kintab.prn";
  // Opens the printer at printerPath (only when "P" is chosen); null with `reason` set
  // when it cannot be opened.
  std::function<std::unique_ptr<LineSink>(const std::string& path, std::string& reason)>
      openPrinter;
};

// Runs one whole session and returns the exit status.
int RunKintab(Session& session);

}  // namespace kintab
