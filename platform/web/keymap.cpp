#include "web/keymap.h"

#include <cstdint>

#include "platform/cp437.h"

namespace pc::web {
namespace {

std::optional<std::uint8_t> NamedScan(std::string_view key) {
  struct Named {
    std::string_view name;
    std::uint8_t scan;
  };
  static constexpr Named kNamed[] = {
      {"ArrowUp", scan::kUp},     {"ArrowDown", scan::kDown}, {"ArrowLeft", scan::kLeft},
      {"ArrowRight", scan::kRight}, {"Home", scan::kHome},    {"End", scan::kEnd},
      {"PageUp", scan::kPgUp},    {"PageDown", scan::kPgDn},  {"Insert", scan::kIns},
      {"Delete", scan::kDel},
  };
  for (const Named& n : kNamed)
    if (key == n.name) return n.scan;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return FunctionScanCode(n);
  }
  return std::nullopt;
}

// The letter of a letter key's physical position ("KeyQ": 'q'), whatever the layout types.
std::optional<char> CodeLetter(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  return std::nullopt;
}

// The one Unicode character `text` holds, or nullopt (none, several, a key name, broken
// UTF-8).
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t cp = NextCodePoint(text, pos);
  if (pos != text.size() || cp == 0xFFFD) return std::nullopt;
  return cp;
}

}  // namespace

std::optional<Key> MapKeyDown(const KeyEvent& e) {
  if (e.meta) return std::nullopt;
  const bool typing = e.altGraph || (e.ctrl && e.alt);  // AltGr arrives as Ctrl+Alt on some systems
  const bool alt = e.alt && !typing;
  const bool ctrl = e.ctrl && !typing;

  if (e.key == "Enter") return Key::Char(ascii::kEnter);
  if (e.key == "Escape") return Key::Char(ascii::kEsc);
  if (e.key == "Backspace") return Key::Char(ascii::kBackspace);
  if (const auto s = NamedScan(e.key)) return Key::Extended(*s);

  if (alt || ctrl) {
    const auto letter = CodeLetter(e.code);
    if (!letter) return std::nullopt;
    if (alt) {
      if (const auto s = AltScanCode(*letter)) return Key::Extended(*s);
      return std::nullopt;
    }
    return Key::Char(static_cast<std::uint8_t>(*letter - 'a' + 1));
  }

  const auto cp = SingleCodePoint(e.key);
  if (!cp || *cp < 0x20 || *cp == 0x7F) return std::nullopt;
  if (const auto c = TypedToCp437(*cp)) return Key::Char(*c);
  return std::nullopt;
}

}  // namespace pc::web
