#include "window/keymap.h"

#include <cstdint>

#include "platform/cp437.h"

namespace pc::window {
namespace {

constexpr std::uint8_t kBackTabScan = 15;  // Shift+Tab

// Keypad keys without Num Lock act as the cursor block.
std::optional<std::uint8_t> KeypadNavigation(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_7: return scan::kHome;
    case SDLK_KP_8: return scan::kUp;
    case SDLK_KP_9: return scan::kPgUp;
    case SDLK_KP_4: return scan::kLeft;
    case SDLK_KP_6: return scan::kRight;
    case SDLK_KP_1: return scan::kEnd;
    case SDLK_KP_2: return scan::kDown;
    case SDLK_KP_3: return scan::kPgDn;
    case SDLK_KP_0: return scan::kIns;
    case SDLK_KP_PERIOD: return scan::kDel;
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> ExtendedScan(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return scan::kUp;
    case SDLK_DOWN: return scan::kDown;
    case SDLK_LEFT: return scan::kLeft;
    case SDLK_RIGHT: return scan::kRight;
    case SDLK_HOME: return scan::kHome;
    case SDLK_END: return scan::kEnd;
    case SDLK_PAGEUP: return scan::kPgUp;
    case SDLK_PAGEDOWN: return scan::kPgDn;
    case SDLK_INSERT: return scan::kIns;
    case SDLK_DELETE: return scan::kDel;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return FunctionScanCode(static_cast<int>(sym - SDLK_F1) + 1);
  return std::nullopt;
}

}  // namespace

bool IsAltCommand(Uint16 mod) {
  return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0 && (mod & KMOD_MODE) == 0;
}

std::optional<Key> MapKeyDown(SDL_Keycode sym, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0;
  const bool alt = IsAltCommand(mod);
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return Key::Char(ascii::kEnter);
    case SDLK_ESCAPE: return Key::Char(ascii::kEsc);
    case SDLK_BACKSPACE: return Key::Char(ascii::kBackspace);
    case SDLK_TAB: return shift ? Key::Extended(kBackTabScan) : Key::Char(ascii::kTab);
    default: break;
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const char letter = static_cast<char>(sym);
    if (alt) {
      if (const auto s = AltScanCode(letter)) return Key::Extended(*s);
      return std::nullopt;
    }
    if (ctrl) return Key::Char(static_cast<std::uint8_t>(letter - 'a' + 1));
    return std::nullopt;
  }
  if (const auto s = ExtendedScan(sym)) return Key::Extended(*s);
  if (!numLock) {
    if (const auto s = KeypadNavigation(sym)) return Key::Extended(*s);
  }
  return std::nullopt;
}

std::vector<Key> MapText(std::string_view utf8) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (const auto c = TypedToCp437(NextCodePoint(utf8, pos))) keys.push_back(Key::Char(*c));
  }
  return keys;
}

std::optional<Key> KeyTranslator::KeyDown(SDL_Keycode sym, Uint16 mod) {
  auto key = MapKeyDown(sym, mod);
  // Alt held: whatever the key types is part of the command, delivered or not.
  swallowText_ = key.has_value() || IsAltCommand(mod);
  return key;
}

std::vector<Key> KeyTranslator::Text(std::string_view utf8) {
  if (swallowText_) {
    swallowText_ = false;
    return {};
  }
  return MapText(utf8);
}

}  // namespace pc::window
