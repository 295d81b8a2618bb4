// The one batch runner: lines in, one result line per input line out, in input order,
// computed on a pool of threads; a progress bar on standard error when asked.
//
//   batch::Options options{.threads = 0 /* all cores */, .progress = isatty(2)};
//   batch::Stats s = batch::Run(inFd, sink, [] { return MyHandler(); }, options);
//
// Each thread gets its own handler from the factory (so it can keep parsers and caches
// without locks). Knows nothing of what the lines mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ravost::batch {

// Readable bytes that follow every line a handler is given (the line end, the lines after
// it, or filler at the end of a chunk), so that a parser that reads ahead in blocks can
// take the line where it lies.
inline constexpr std::size_t kLinePadding = 64;

// Handles one input line (without its line end; `number` counts from 1; kLinePadding
// readable bytes after it) and appends the result line to `out` without a line end. Returns false for a case that failed (its
// result line says why); the run goes on.
using Handler = std::function<bool(std::string_view line, std::uint64_t number, std::string& out)>;
using HandlerFactory = std::function<Handler()>;
// Takes the output in order; false when it could not be written (the run stops).
using Sink = std::function<bool(std::string_view bytes)>;

struct Options {
  unsigned threads = 0;          // 0: one per core
  bool progress = false;         // a progress bar on standard error
  std::size_t chunkBytes = 64 << 10;  // input handed to a thread at a time (whole lines)
  std::uint64_t firstLine = 1;   // the number of the first line (a shard of a larger input)
};

struct Stats {
  std::uint64_t lines = 0;   // lines read (and results written)
  std::uint64_t failed = 0;  // of those, cases that failed
  bool readError = false;    // the input could not be read to its end
  bool writeError = false;   // the sink refused the output
  std::string error;         // what went wrong reading, when readError
};

Stats Run(int inputFd, const Sink& sink, const HandlerFactory& factory, const Options& options);

// The number of threads for `threads` (0: the cores this process may use).
unsigned ThreadCount(unsigned threads);

}  // namespace ravost::batch
