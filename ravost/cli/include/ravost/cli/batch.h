// `ravost batch`: one case of any command a JSON object a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ravost/batch/runner.h"

namespace ravost::cli {

struct BatchOptions {
  std::string input = "-";
  std::string output = "-";
  unsigned threads = 0;
  std::uint64_t firstLine = 1;
  bool noProgress = false;
};

// The help text: the fields of a case and of a result.
std::string BatchHelp();

// Runs the batch; the exit status: 0 all cases done, 1 some failed (or the output could
// not be written), 2 the input cannot be opened.
int RunBatchCommand(const BatchOptions& options);

// A handler for one thread: parses a case, computes it and appends the result object.
batch::Handler MakeCaseHandler();

}  // namespace ravost::cli
