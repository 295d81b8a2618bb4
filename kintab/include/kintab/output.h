// The text kintab writes per mass ratio (header block, table rows, the lines that close
// each sweep) and the two output devices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kintab/core/kinematics.h"

namespace kintab {

// Where lines go: the terminal or the printer. A sink ends lines its own way (a new
// line on the terminal, carriage return and line feed on the printer).
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Both return false when the write failed.
  virtual bool Write(std::string_view text) = 0;
  virtual bool EndLine() = 0;
  // Flushes and releases the device; false when that failed.
  virtual bool Close() { return true; }
  // Why the last write or close failed.
  virtual std::string ErrorText() const { return "write failed"; }
};

// One key code per call: a key that sends no character (arrows, function keys) gives
// 0 and then its scan code.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // False when no key can be read any more (the input has ended).
  virtual bool ReadKey(std::uint8_t& key) = 0;
};

enum class OutputDevice { Terminal, Printer };

// Everything the writers need: the chosen device, the terminal (which always gets the
// empty line before a header), the printer when chosen, and the keys for the pauses.
struct Output {
  OutputDevice device = OutputDevice::Terminal;
  LineSink* terminal = nullptr;
  LineSink* printer = nullptr;  // only used when device == Printer
  KeySource* keys = nullptr;

  LineSink& Device() const { return device == OutputDevice::Printer ? *printer : *terminal; }
};

// The ten header lines of a mass ratio, without line ends.
std::array<std::string, 10> HeaderLines(const ReactionInput& in, const RatioKinematics& k);
// One table row, without line end.
std::string RowText(const TableRow& row);

// Each returns false when a write failed; the caller stops at once. A pause whose key
// cannot be read because the input has ended does not wait.
bool WriteHeader(const Output& out, const ReactionInput& in, const RatioKinematics& k);
bool WriteRow(const Output& out, const TableRow& row);
bool WriteEndOfFirstSweep(const Output& out);   // an empty line
bool WriteEndOfSecondSweep(const Output& out);  // a line holding the form feed alone

}  // namespace kintab
