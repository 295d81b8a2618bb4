// Where an output goes: standard output ("-"), or a file written under a temporary
// name in the same folder and renamed over the target only when all of it was
// written, so that an error never leaves a partial file and never destroys what was
// there. A path that is not a regular file (a terminal, /dev/null, a FIFO) is written
// directly.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ravost::output {

class Destination {
 public:
  // Opens `path` ("-" for standard output); null with `error` naming the path and the
  // reason when it cannot be opened.
  static std::unique_ptr<Destination> Open(const std::string& path, std::string& error);
  ~Destination();  // what was not committed is removed
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // False once a write failed (the reason in error()); later writes are skipped.
  bool Write(std::string_view bytes);
  // Puts the file in place; false with the reason when a write, the close or the
  // rename failed (the target is then as it was).
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

  const std::string& error() const { return error_; }
  bool failed() const { return failed_; }

 private:
  Destination(int fd, bool own, std::string target, std::string temp);
  bool Fail(std::string what, int err);

  int fd_;
  bool own_;
  std::string target_;
  std::string temp_;  // empty when written directly
  bool failed_ = false;
  bool done_ = false;
  std::string error_;
};

// The whole of `bytes` to `path` as above; false with `error` set on failure.
bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace ravost::output
