// How the window's keyboard becomes the machine's keys. Characters come from SDL's
// text input (so the keyboard layout and dead keys work as the user expects); keys
// without a character, and Enter, Esc, Backspace, Tab, Ctrl+letter and Alt+letter,
// come from the key-down events.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace pc::window {

// The machine key a key-down event stands for, or nullopt when the key is left to text
// input (printable characters) or has no meaning on the machine (Shift alone, F11).
// `mod` is the event's modifier state (SDL_Keymod bits).
std::optional<Key> MapKeyDown(SDL_Keycode sym, Uint16 mod);

// The machine characters of a text-input event: every Unicode character that code page
// 437 holds, printable ASCII included; characters it lacks and control codes are dropped.
std::vector<Key> MapText(std::string_view utf8);

// True when `mod` holds Alt as a command key: Alt without Ctrl, and not AltGr, which
// types characters on many layouts.
bool IsAltCommand(Uint16 mod);

// Turns the event stream into machine keys. SDL sends a text-input event after the
// key-down of a key that also types (Alt+M types "m" on X11); such text belongs to the
// key already delivered and is dropped.
class KeyTranslator {
 public:
  std::optional<Key> KeyDown(SDL_Keycode sym, Uint16 mod);
  std::vector<Key> Text(std::string_view utf8);

 private:
  bool swallowText_ = false;  // the last key-down was delivered as a key of its own
};

}  // namespace pc::window
