#include "window/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pc::window {
namespace {

struct KeyDownCase {
  const char* what;
  SDL_Keycode sym;
  Uint16 mod;
  std::optional<Key> expected;
};

std::string Show(const std::optional<Key>& k) {
  if (!k) return "none";
  return k->ascii ? "char " + std::to_string(k->ascii) : "0 + scan " + std::to_string(k->scan);
}

TEST(KeyMap, KeyDownGivesTheMachineKey) {
  const KeyDownCase cases[] = {
      {"Enter", SDLK_RETURN, KMOD_NONE, Key::Char(13)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Key::Char(13)},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, Key::Char(27)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Key::Char(8)},
      {"Tab", SDLK_TAB, KMOD_NONE, Key::Char(9)},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, Key::Extended(15)},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, Key::Char(1)},
      {"Ctrl+S", SDLK_s, KMOD_RCTRL, Key::Char(19)},
      {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Key::Char(26)},
      {"Alt+M", SDLK_m, KMOD_LALT, Key::Extended(50)},
      {"Alt+R", SDLK_r, KMOD_LALT, Key::Extended(19)},
      {"Alt+X", SDLK_x, KMOD_RALT, Key::Extended(45)},
      {"Alt+W", SDLK_w, KMOD_LALT, Key::Extended(17)},
      {"Alt+Shift+A", SDLK_a, KMOD_LALT | KMOD_LSHIFT, Key::Extended(30)},
      {"Alt+Q with Caps Lock", SDLK_q, KMOD_LALT | KMOD_CAPS, Key::Extended(16)},
      {"Alt+Z", SDLK_z, KMOD_LALT, Key::Extended(44)},
      {"Up", SDLK_UP, KMOD_NONE, Key::Extended(72)},
      {"Down", SDLK_DOWN, KMOD_NONE, Key::Extended(80)},
      {"Left", SDLK_LEFT, KMOD_NONE, Key::Extended(75)},
      {"Right with Shift", SDLK_RIGHT, KMOD_LSHIFT, Key::Extended(77)},
      {"Home", SDLK_HOME, KMOD_NONE, Key::Extended(71)},
      {"End", SDLK_END, KMOD_NONE, Key::Extended(79)},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, Key::Extended(73)},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Key::Extended(81)},
      {"Ins", SDLK_INSERT, KMOD_NONE, Key::Extended(82)},
      {"Del", SDLK_DELETE, KMOD_NONE, Key::Extended(83)},
      {"F1", SDLK_F1, KMOD_NONE, Key::Extended(59)},
      {"F10", SDLK_F10, KMOD_NONE, Key::Extended(68)},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Key::Extended(72)},
      {"keypad 1 without Num Lock", SDLK_KP_1, KMOD_NONE, Key::Extended(79)},
      {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, Key::Extended(83)},
      // Left to text input: characters, also when typed with AltGr.
      {"plain letter", SDLK_m, KMOD_NONE, std::nullopt},
      {"Shift+letter", SDLK_m, KMOD_LSHIFT, std::nullopt},
      {"digit", SDLK_2, KMOD_NONE, std::nullopt},
      {"space", SDLK_SPACE, KMOD_NONE, std::nullopt},
      {"keypad 8 with Num Lock", SDLK_KP_8, KMOD_NUM, std::nullopt},
      {"AltGr+Q (Mode)", SDLK_q, KMOD_RALT | KMOD_MODE, std::nullopt},
      {"Ctrl+Alt+letter", SDLK_e, KMOD_LCTRL | KMOD_LALT, std::nullopt},
      // No meaning on the machine.
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
      {"F11", SDLK_F11, KMOD_NONE, std::nullopt},
      {"Alt+digit", SDLK_1, KMOD_LALT, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = MapKeyDown(c.sym, c.mod);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << Show(got) << ", expected " << Show(c.expected);
  }
}

std::vector<Key> Chars(std::initializer_list<int> codes) {
  std::vector<Key> keys;
  for (int c : codes) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  return keys;
}

TEST(KeyMap, TextBecomesCodePage437) {
  const struct {
    const char* utf8;
    std::vector<Key> expected;
  } cases[] = {
      {"a", Chars({'a'})},
      {"2 1 1.008", Chars({'2', ' ', '1', ' ', '1', '.', '0', '0', '8'})},
      {"<~", Chars({'<', '~'})},
      {"\xC3\xA9", Chars({130})},               // é
      {"\xC3\x9C", Chars({154})},               // Ü
      {"\xC2\xB5", Chars({230})},               // µ micro sign
      {"\xCE\xBC", Chars({230})},               // μ Greek mu, the same glyph
      {"\xC2\xB0", Chars({248})},               // °
      {"\xE2\x94\x80", Chars({196})},           // ─
      {"\xC2\xA0", Chars({255})},               // no-break space
      {"\xE2\x82\xAC", {}},                     // € is not in the set
      {"\xF0\x9F\x98\x80", {}},                 // nor is an emoji
      {"a\xE2\x82\xAC" "b", Chars({'a', 'b'})},  // dropped, neighbours kept
      {"\x7F\x01", {}},                         // control codes
      {"\xC3", {}},                             // cut sequence
      {"\xC3(x", Chars({'(', 'x'})},            // broken sequence: what follows survives
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapText(c.utf8), c.expected) << "text \"" << c.utf8 << "\"";
  }
}

// Alt+M: SDL sends the key-down and then the text "m"; the machine must get only the
// Alt key. A plain key after it types again.
TEST(KeyMap, TranslatorDropsTheTextOfAKeyAlreadyDelivered) {
  KeyTranslator t;
  EXPECT_EQ(t.KeyDown(SDLK_m, KMOD_LALT), Key::Extended(50));
  EXPECT_TRUE(t.Text("m").empty());
  EXPECT_EQ(t.KeyDown(SDLK_m, KMOD_NONE), std::nullopt);
  EXPECT_EQ(t.Text("m"), Chars({'m'}));
  // Alt with a key that means nothing on the machine types nothing either.
  EXPECT_EQ(t.KeyDown(SDLK_1, KMOD_LALT), std::nullopt);
  EXPECT_TRUE(t.Text("1").empty());
  // Enter brings no text of its own; the next character is not lost.
  EXPECT_EQ(t.KeyDown(SDLK_RETURN, KMOD_NONE), Key::Char(13));
  EXPECT_EQ(t.KeyDown(SDLK_x, KMOD_LSHIFT), std::nullopt);
  EXPECT_EQ(t.Text("X"), Chars({'X'}));
  // AltGr types its character.
  EXPECT_EQ(t.KeyDown(SDLK_q, KMOD_RALT | KMOD_MODE), std::nullopt);
  EXPECT_EQ(t.Text("@"), Chars({'@'}));
}

}  // namespace
}  // namespace pc::window
