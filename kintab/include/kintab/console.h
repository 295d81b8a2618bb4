// The process's own devices: standard input as line stream and key source, standard
// output and the printer file as line sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "common/numread.h"
#include "kintab/output.h"

namespace kintab {

// Lines and keys from one file descriptor, sharing one buffer so that a session piped
// in is read in order. When the descriptor is a terminal, lines come from the
// terminal's own line editing (echo, erase) and ReadKey switches it to unbuffered input
// without echo, with signal keys kept, only for the duration of that one read; the
// previous settings come back on every way out of the read, a signal included. Keys
// that send escape sequences (arrows, function keys) give 0 and then their scan code.
// When the descriptor is not a terminal, ReadKey gives the next byte of the stream.
class FdInput : public num::LineSource, public KeySource {
 public:
  explicit FdInput(int fd);
  bool NextLine(std::string& line) override;
  bool ReadKey(std::uint8_t& key) override;
  std::string ReadError() const override { return readError_; }
  bool IsTerminal() const { return terminal_; }

 private:
  bool Fill();  // one read() appended to the buffer; false at end of input or error
  bool ReadTerminalKey(std::uint8_t& key);

  int fd_;
  bool terminal_;
  bool ended_ = false;
  std::string readError_;  // why the input could not be read, if it could not
  std::string buffer_;
  std::size_t pos_ = 0;
  std::size_t scanned_ = 0;  // buffer_ from pos_ up to here holds no line feed
  std::deque<std::uint8_t> queued_;  // the scan code after a 0, or bytes after an Esc
};

// Decodes the bytes that follow an Esc (without the Esc) into the PC key codes it
// stands for: {0, scan code} for a known key, {0, 0} for an unknown sequence, and for
// Alt + letter {0, the letter's scan code}. Empty `tail`: the Esc key alone, {27}.
std::deque<std::uint8_t> DecodeEscape(const std::string& tail);

// Lines to a stdio stream, each write flushed so that prompts show before input is
// read and a failing device is noticed at the line that failed.
class StdioSink : public LineSink {
 public:
  // `owned` streams are closed by Close() and the destructor.
  StdioSink(std::FILE* file, std::string lineEnd, bool owned);
  ~StdioSink() override;
  bool Write(std::string_view text) override;
  bool EndLine() override;
  bool Close() override;
  std::string ErrorText() const override { return error_; }

 private:
  bool Fail();

  std::FILE* file_;
  std::string lineEnd_;
  bool owned_;
  std::string error_;
};

// Creates (or truncates) the printer file or opens the printer device at `path`; lines
// end with carriage return and line feed. Null with `reason` set when it cannot be
// opened.
std::unique_ptr<LineSink> OpenPrinter(const std::string& path, std::string& reason);

}  // namespace kintab
