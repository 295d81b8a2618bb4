#include "platform/headless.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "common/output_file.h"
#include "platform/cp437.h"

namespace pc {

// ---- key files -------------------------------------------------------------------

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Key> NamedKey(std::string_view name) {
  const std::string n = Lower(name);
  struct Named {
    const char* name;
    Key key;
  };
  static const Named kNames[] = {
      {"enter", Key::Char(ascii::kEnter)},     {"esc", Key::Char(ascii::kEsc)},
      {"backspace", Key::Char(ascii::kBackspace)}, {"tab", Key::Char(ascii::kTab)},
      {"left", Key::Extended(scan::kLeft)},   {"right", Key::Extended(scan::kRight)},
      {"up", Key::Extended(scan::kUp)},       {"down", Key::Extended(scan::kDown)},
      {"home", Key::Extended(scan::kHome)},   {"end", Key::Extended(scan::kEnd)},
      {"del", Key::Extended(scan::kDel)},     {"ins", Key::Extended(scan::kIns)},
      {"pgup", Key::Extended(scan::kPgUp)},   {"pgdn", Key::Extended(scan::kPgDn)},
  };
  for (const auto& k : kNames) {
    if (n == k.name) return k.key;
  }
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int f = 0;
    for (std::size_t i = 1; i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return std::nullopt;
      f = f * 10 + (n[i] - '0');
    }
    if (f >= 1 && f <= 10 && n[1] != '0') return Key::Extended(FunctionScanCode(f));
    return std::nullopt;
  }
  if (n.size() == 5 && n.starts_with("alt-") && n[4] >= 'a' && n[4] <= 'z') {
    return Key::Extended(*AltScanCode(n[4]));
  }
  if (n.size() == 6 && n.starts_with("ctrl-") && n[5] >= 'a' && n[5] <= 'z') {
    return Key::Char(static_cast<std::uint8_t>(n[5] - 'a' + 1));
  }
  return std::nullopt;
}

}  // namespace

bool ParseKeyFile(std::string_view text, std::vector<Key>& keys, std::string& error) {
  keys.clear();
  int line = 1, column = 1;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n' || b == '\r') {
      keys.push_back(Key::Char(ascii::kEnter));
      i += (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      ++line;
      column = 1;
      continue;
    }
    if (b == '<') {
      if (i + 1 < text.size() && text[i + 1] == '<') {
        keys.push_back(Key::Char('<'));
        i += 2;
        column += 2;
        continue;
      }
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '>' && text[end] != '\n' && text[end] != '\r') ++end;
      if (end >= text.size() || text[end] != '>') {
        return fail("\"<\" without a closing \">\" (write \"<<\" for the character \"<\")");
      }
      std::string_view name = text.substr(i + 1, end - i - 1);
      auto key = NamedKey(name);
      if (!key) return fail("unknown key name <" + std::string(name) + ">");
      keys.push_back(*key);
      column += static_cast<int>(end - i + 1);
      i = end + 1;
      continue;
    }
    if (b < 0x80) {
      keys.push_back(Key::Char(b));
      ++i;
      ++column;
      continue;
    }
    // A UTF-8 character: typed as its code page 437 code.
    int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    bool valid = extra > 0 && i + extra < text.size();
    char32_t c = valid ? b & (0x3F >> extra) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid) return fail("not UTF-8 text");
    auto code = UnicodeToCp437(c, /*withControlGlyphs=*/true);
    if (!code) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
      return fail(std::string("the character ") + buf + " is not on the keyboard (code page 437)");
    }
    keys.push_back(Key::Char(*code));
    i += extra + 1;
    ++column;
  }
  return true;
}

// ---- the host --------------------------------------------------------------------

HeadlessHost::HeadlessHost(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

void HeadlessHost::HandOne(Machine& m) {
  if (keys_.empty()) throw RunStopped{kKeysRanOutStatus};
  m.PushKey(keys_.front());
  keys_.pop_front();
}

void HeadlessHost::WaitForKey(Machine& m) { HandOne(m); }
void HeadlessHost::PollKeys(Machine& m) { HandOne(m); }
void HeadlessHost::Sleep(Machine& m, int ms) {
  if (ms > 0) m.AdvanceClock(static_cast<std::uint64_t>(ms));
}

// ---- dumps -----------------------------------------------------------------------

bool WriteScreenshot(const ScreenView& screen, const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.PixelWidth());
  image.height = static_cast<png_uint_32>(screen.PixelHeight());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  std::uint8_t colormap[16 * 3];
  const auto& palette = screen.Palette();
  for (int i = 0; i < 16; ++i) {
    colormap[3 * i] = palette[i].r;
    colormap[3 * i + 1] = palette[i].g;
    colormap[3 * i + 2] = palette[i].b;
  }
  // Made in memory first, so that a failed write never leaves a short picture behind.
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, screen.Pixels(), 0, colormap)) {
    error = "cannot make the picture for " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, screen.Pixels(), 0, colormap)) {
    error = "cannot make the picture for " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  bytes.resize(size);
  return outfile::WriteWholeFile(path, bytes, error);
}

std::string ScreenText(const ScreenView& screen) { return screen.Cells().ToText(); }

std::string SoundLogText(const Machine& m) {
  std::string out;
  for (const Tone& t : m.SoundLog()) out += std::to_string(t.hz) + " " + std::to_string(t.ms) + "\n";
  // A tone still sounding when the run ended, up to now.
  if (m.SpeakerHz() != 0) out += std::to_string(m.SpeakerHz()) + " " + std::to_string(m.SpeakerMs()) + "\n";
  return out;
}

bool WriteTextFile(const std::string& path, std::string_view content, std::string& error) {
  if (path == "-") {
    std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
    std::cout.flush();
    if (!std::cout) {
      error = "cannot write to standard output";
      return false;
    }
    return true;
  }
  return outfile::WriteWholeFile(path, content, error);
}

}  // namespace pc
