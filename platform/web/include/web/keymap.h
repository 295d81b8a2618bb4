// How the browser's keyboard becomes the machine's keys: a keydown event, as its `key`
// and `code` texts and modifier flags, to the keys the machine would have seen. Pure
// functions of the event, so that they are tested without a browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace pc::web {

// The parts of a DOM KeyboardEvent that matter.
struct KeyEvent {
  std::string key;   // "a", "A", "µ", "Enter", "ArrowLeft", "F2", "Dead", "Shift"...
  std::string code;  // the physical key: "KeyA", "Digit2", "Numpad7"...
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;      // the Command or Windows key: left to the browser
  bool altGraph = false;  // getModifierState("AltGraph"): AltGr types characters
};

// The machine key of a keydown, or nullopt when the machine has none for it (Shift
// alone, F11, a dead key, a character outside code page 437, a browser shortcut with
// Meta). Characters come from `key`, so the keyboard layout is the user's; Alt+letter
// and Ctrl+letter take the letter from `code`, as the machine's scan codes do. Tab and
// Shift+Tab stay the browser's, so that the keyboard can leave the screen (the programs
// take no Tab).
std::optional<Key> MapKeyDown(const KeyEvent& event);

}  // namespace pc::web
