// Writing an output file so that nothing already there is lost: a regular file (or a
// new name) is written under a temporary name in the same folder and renamed over the
// target only when every byte was written; a character device (a printer, /dev/null,
// /dev/full) is written directly. Nothing else is opened: a folder, a FIFO, a socket or
// a block device is refused without blocking, and nothing but this run's own temporary
// file is ever removed. A symbolic link is followed: its target is replaced, the link
// stays.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace outfile {

class OutputFile {
 public:
  // Opens `path` for writing; null with `error` set (naming the path and the reason)
  // when it cannot or must not be written.
  static std::unique_ptr<OutputFile> Open(const std::string& path, std::string& error);

  ~OutputFile();  // an output not committed is abandoned
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of `bytes`; false (with the reason in Error()) when a write failed. After
  // a failure further writes are not attempted and Commit fails. A device is written at
  // once; a file through a buffer, so that a failure may show only at a later Write or
  // at Commit.
  bool Write(std::string_view bytes);
  // Closes the output and, for a regular file, puts it in place of the target. False
  // with the reason in Error() when any write, the close or the rename failed; the
  // target is then what it was before.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  // True when the output goes straight to a device.
  bool IsDevice() const { return temp_.empty(); }

 private:
  OutputFile(int fd, std::string target, std::string temp, std::string shown);
  bool Fail(const std::string& what, int err);
  bool WriteOut(std::string_view bytes);
  bool Flush();

  static constexpr std::size_t kBufferBytes = 64 * 1024;

  int fd_;
  std::string target_;
  std::string temp_;  // empty for a device
  std::string shown_;  // the path as given, for messages
  bool failed_ = false;
  bool done_ = false;
  std::string error_;
  std::string buffer_;  // bytes for a file not yet written
};

// Writes `content` to `path` as above. False with `error` set on failure.
bool WriteWholeFile(const std::string& path, std::string_view content, std::string& error);

}  // namespace outfile
