// Key codes of the machine's keyboard. A key with a character code arrives as that
// byte; a key without one (arrows, function keys, Alt combinations) as 0 followed by
// its scan code on the next ReadKey.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct Key {
  std::uint8_t ascii = 0;  // character code, 0 for an extended key
  std::uint8_t scan = 0;   // scan code, used only when ascii == 0

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(std::uint8_t s) { return Key{0, s}; }
  bool operator==(const Key&) const = default;
};

namespace scan {
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPgDn = 81;
constexpr std::uint8_t kIns = 82;
constexpr std::uint8_t kDel = 83;
}  // namespace scan

namespace ascii {
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
}  // namespace ascii

// Scan code of Alt+letter (letter 'A'..'Z' or 'a'..'z'); nullopt for anything else.
std::optional<std::uint8_t> AltScanCode(char letter);
// Scan code of F1..F10 (n = 1..10).
constexpr std::uint8_t FunctionScanCode(int n) { return static_cast<std::uint8_t>(scan::kF1 + n - 1); }

}  // namespace pc
