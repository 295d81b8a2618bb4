#include "platform/headless.h"

#include <png.h>

#include <unistd.h>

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

KeyFileParser::Step KeyFileParser::Next(std::string_view text, std::size_t& i, bool final,
                                       std::vector<Key>& keys) {
  auto fail = [&](const std::string& what) {
    error_ = "line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + what;
    return Step::Failed;
  };
  const auto b = static_cast<unsigned char>(text[i]);
  if (b == '\n' || b == '\r') {
    if (b == '\r' && i + 1 >= text.size() && !final) return Step::NeedMore;  // maybe CR LF
    keys.push_back(Key::Char(ascii::kEnter));
    i += (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    ++line_;
    column_ = 1;
    return Step::Done;
  }
  if (b == '<') {
    if (i + 1 >= text.size() && !final) return Step::NeedMore;
    if (i + 1 < text.size() && text[i + 1] == '<') {
      keys.push_back(Key::Char('<'));
      i += 2;
      column_ += 2;
      return Step::Done;
    }
    std::size_t end = i + 1;
    while (end < text.size() && text[end] != '>' && text[end] != '\n' && text[end] != '\r') ++end;
    if (end >= text.size() && !final) return Step::NeedMore;
    if (end >= text.size() || text[end] != '>') {
      return fail("\"<\" without a closing \">\" (write \"<<\" for the character \"<\")");
    }
    std::string_view name = text.substr(i + 1, end - i - 1);
    auto key = NamedKey(name);
    if (!key) return fail("unknown key name <" + std::string(name) + ">");
    keys.push_back(*key);
    column_ += static_cast<int>(end - i + 1);
    i = end + 1;
    return Step::Done;
  }
  if (b == 0) return fail("a NUL byte is no key (the file is not text)");  // 0 would read as an extended key
  if (b < 0x80) {
    keys.push_back(Key::Char(b));
    ++i;
    ++column_;
    return Step::Done;
  }
  // A UTF-8 character: typed as its code page 437 code.
  const int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra > 0 && i + extra >= text.size() && !final) {
    // Wait for the rest only while what has come so far is a valid beginning.
    bool prefix = true;
    for (std::size_t k = i + 1; k < text.size(); ++k) prefix = prefix && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
    if (prefix) return Step::NeedMore;
  }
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
  ++column_;
  return Step::Done;
}

bool KeyFileParser::Parse(std::string_view text, bool final, std::vector<Key>& keys) {
  if (failed_) return false;
  pending_.append(text);
  std::size_t i = 0;
  while (i < pending_.size()) {
    const Step step = Next(pending_, i, final, keys);
    if (step == Step::Failed) {
      failed_ = true;
      pending_.clear();
      return false;
    }
    if (step == Step::NeedMore) break;
  }
  pending_.erase(0, i);
  return true;
}

bool KeyFileParser::Feed(std::string_view chunk, std::vector<Key>& keys) { return Parse(chunk, false, keys); }
bool KeyFileParser::Finish(std::vector<Key>& keys) { return Parse({}, true, keys); }

bool ParseKeyFile(std::string_view text, std::vector<Key>& keys, std::string& error) {
  keys.clear();
  KeyFileParser parser;
  if (parser.Feed(text, keys) && parser.Finish(keys)) return true;
  error = parser.Error();
  return false;
}

// ---- key files read as they are needed ---------------------------------------------

KeyFileStream::KeyFileStream(int fd, std::string name, std::size_t maxBytes)
    : fd_(fd), name_(std::move(name)), maxBytes_(maxBytes) {}

KeyFileStream::~KeyFileStream() {
  if (fd_ > STDERR_FILENO) ::close(fd_);
}

bool KeyFileStream::More(std::deque<Key>& keys) {
  std::vector<Key> got;
  while (got.empty() && !ended_ && error_.empty()) {
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = "cannot read the keys from " + name_ + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) {
      ended_ = true;
      if (!parser_.Finish(got)) error_ = name_ + ": " + parser_.Error();
      break;
    }
    read_ += static_cast<std::size_t>(n);
    if (read_ > maxBytes_) {
      error_ = name_ + ": more than " + std::to_string(maxBytes_) + " bytes of keys; a key file holds at most that";
      break;
    }
    if (!parser_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)), got)) {
      error_ = name_ + ": " + parser_.Error();
    }
  }
  keys.insert(keys.end(), got.begin(), got.end());
  return !got.empty();
}

// ---- the host --------------------------------------------------------------------

HeadlessHost::HeadlessHost(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
HeadlessHost::HeadlessHost(KeyFileStream& stream) : stream_(&stream) {}

void HeadlessHost::HandOne(Machine& m) {
  if (keys_.empty() && stream_ != nullptr && !stream_->More(keys_) && !stream_->Error().empty()) {
    throw RunStopped{kBadKeysStatus};
  }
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
