// `ravost batch` where there is neither standard input nor a thread pool (the web page):
// the command is known and says why it cannot run.
#include <iostream>

#include "ravost/cli/batch.h"

namespace ravost::cli {

std::string BatchHelp() { return "ravost batch reads JSON Lines from a file or a pipe: run it on the command line.\n"; }

int RunBatchCommand(const BatchOptions&) {
  std::cerr << "ravost batch: not available here (no files or pipes to read): run it on the command line\n";
  return 2;
}

}  // namespace ravost::cli
