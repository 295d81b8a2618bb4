#include "web/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pc::web {
namespace {

enum Mods { kNone = 0, kCtrl = 1, kAlt = 2, kShift = 4, kMeta = 8, kAltGraph = 16 };

struct Case {
  const char* what;
  const char* key;
  const char* code;
  int mods;
  std::optional<Key> expected;
};

KeyEvent Event(const Case& c) {
  KeyEvent e;
  e.key = c.key;
  e.code = c.code;
  e.ctrl = c.mods & kCtrl;
  e.alt = c.mods & kAlt;
  e.shift = c.mods & kShift;
  e.meta = c.mods & kMeta;
  e.altGraph = c.mods & kAltGraph;
  return e;
}

std::string Show(const std::optional<Key>& k) {
  if (!k) return "none";
  return k->ascii ? "char " + std::to_string(k->ascii) : "0 + scan " + std::to_string(k->scan);
}

TEST(KeyMap, BrowserKeyDownGivesTheMachineKey) {
  const Case cases[] = {
      {"Enter", "Enter", "Enter", kNone, Key::Char(13)},
      {"keypad Enter", "Enter", "NumpadEnter", kNone, Key::Char(13)},
      {"Esc", "Escape", "Escape", kNone, Key::Char(27)},
      {"Backspace", "Backspace", "Backspace", kNone, Key::Char(8)},
      {"Up", "ArrowUp", "ArrowUp", kNone, Key::Extended(72)},
      {"Down", "ArrowDown", "ArrowDown", kNone, Key::Extended(80)},
      {"Left", "ArrowLeft", "ArrowLeft", kNone, Key::Extended(75)},
      {"Right with Shift", "ArrowRight", "ArrowRight", kShift, Key::Extended(77)},
      {"Home", "Home", "Home", kNone, Key::Extended(71)},
      {"End", "End", "End", kNone, Key::Extended(79)},
      {"PgUp", "PageUp", "PageUp", kNone, Key::Extended(73)},
      {"PgDn", "PageDown", "PageDown", kNone, Key::Extended(81)},
      {"Ins", "Insert", "Insert", kNone, Key::Extended(82)},
      {"Del", "Delete", "Delete", kNone, Key::Extended(83)},
      {"keypad 8 without Num Lock", "ArrowUp", "Numpad8", kNone, Key::Extended(72)},
      {"F1", "F1", "F1", kNone, Key::Extended(59)},
      {"F10", "F10", "F10", kNone, Key::Extended(68)},
      // Ctrl and Alt with a letter: the letter of the key's place, whatever the layout.
      {"Ctrl+A", "a", "KeyA", kCtrl, Key::Char(1)},
      {"Ctrl+S", "s", "KeyS", kCtrl, Key::Char(19)},
      {"Ctrl+Q", "q", "KeyQ", kCtrl, Key::Char(17)},
      {"Ctrl+Shift+Z", "Z", "KeyZ", kCtrl | kShift, Key::Char(26)},
      {"Ctrl+Q on a layout that types another letter there", "a", "KeyQ", kCtrl, Key::Char(17)},
      {"Alt+M", "m", "KeyM", kAlt, Key::Extended(50)},
      {"Alt+R", "r", "KeyR", kAlt, Key::Extended(19)},
      {"Alt+X", "x", "KeyX", kAlt, Key::Extended(45)},
      {"Alt+W", "w", "KeyW", kAlt, Key::Extended(17)},
      {"Alt+M on a Mac (Option types a sign)", "µ", "KeyM", kAlt, Key::Extended(50)},
      {"Alt+Shift+A", "A", "KeyA", kAlt | kShift, Key::Extended(30)},
      // Characters as the layout types them, in code page 437.
      {"digit", "1", "Digit1", kNone, Key::Char('1')},
      {"letter", "n", "KeyN", kNone, Key::Char('n')},
      {"capital", "Y", "KeyY", kShift, Key::Char('Y')},
      {"space", " ", "Space", kNone, Key::Char(' ')},
      {"point", ".", "Period", kNone, Key::Char('.')},
      {"keypad digit with Num Lock", "7", "Numpad7", kNone, Key::Char('7')},
      {"micro sign", "µ", "KeyM", kAltGraph, Key::Char(0xE6)},
      {"Greek mu for the micro sign", "μ", "KeyM", kNone, Key::Char(0xE6)},
      {"Greek beta for sharp s", "β", "KeyB", kNone, Key::Char(0xE1)},
      {"degree sign", "°", "Backquote", kShift, Key::Char(0xF8)},
      {"e acute", "é", "Digit2", kNone, Key::Char(0x82)},
      {"AltGr+Q types @ (as Ctrl+Alt)", "@", "KeyQ", kCtrl | kAlt, Key::Char('@')},
      {"AltGr+Q types @", "@", "KeyQ", kAltGraph | kCtrl | kAlt, Key::Char('@')},
      // Nothing for the machine: Tab and Shift+Tab move the focus out of the screen.
      {"Tab", "Tab", "Tab", kNone, std::nullopt},
      {"Shift+Tab", "Tab", "Tab", kShift, std::nullopt},
      {"Shift alone", "Shift", "ShiftLeft", kShift, std::nullopt},
      {"Control alone", "Control", "ControlLeft", kCtrl, std::nullopt},
      {"F11", "F11", "F11", kNone, std::nullopt},
      {"F12", "F12", "F12", kNone, std::nullopt},
      {"dead key", "Dead", "BracketLeft", kNone, std::nullopt},
      {"a character outside the code page", "€", "KeyE", kAltGraph, std::nullopt},
      {"an emoji", "\xF0\x9F\x98\x80", "", kNone, std::nullopt},
      {"Meta+R (the browser's reload)", "r", "KeyR", kMeta, std::nullopt},
      {"Alt+digit", "1", "Digit1", kAlt, std::nullopt},
      {"Ctrl+digit", "1", "Digit1", kCtrl, std::nullopt},
      {"Unidentified", "Unidentified", "", kNone, std::nullopt},
      {"broken UTF-8", "\xC3", "KeyA", kNone, std::nullopt},
      {"empty", "", "", kNone, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = MapKeyDown(Event(c));
    EXPECT_EQ(got, c.expected) << c.what << ": got " << Show(got) << ", expected " << Show(c.expected);
  }
}

}  // namespace
}  // namespace pc::web
