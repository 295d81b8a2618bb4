// Build-time tool: reads Linux console fonts (PSF1 or PSF2, gzip-compressed or not,
// with a Unicode table) and writes a C++ source holding the machine's two fonts for
// code page 437: the 8 x 16 console font and the 8 x 8 graphics font.
//
//   pc_fontgen OUT.cpp --console FONT... --graphics FONT... [--derive-graphics LIST]
//
// For every code page 437 character the fonts of each list are searched in order for
// its Unicode character (or a close stand-in). A character found in no font of its
// list is derived from the other font (rows doubled or pairs of rows merged); one
// found nowhere is an error. LIST (codes and ranges, "224-240,252") names characters
// whose glyph in the graphics fonts is known to be wrong: they are always derived from
// the console font.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct Font {
  std::string path;
  int height = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per row (8 pixels wide)
  std::map<char32_t, std::size_t> byChar;
};

bool ReadAll(const std::string& path, std::vector<std::uint8_t>& data) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character at d[pos]; advances pos.
std::optional<char32_t> Utf8At(const std::vector<std::uint8_t>& d, std::size_t& pos) {
  std::uint8_t b = d[pos];
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || pos + extra >= d.size()) {
    ++pos;
    return std::nullopt;
  }
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) c = (c << 6) | (d[pos + i] & 0x3F);
  pos += extra + 1;
  return c;
}

bool LoadFont(const std::string& path, Font& font, std::string& error) {
  std::vector<std::uint8_t> d;
  if (!ReadAll(path, d)) {
    error = "cannot read " + path;
    return false;
  }
  font.path = path;
  std::size_t count = 0, charSize = 0, pos = 0;
  bool psf2 = false, hasTable = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 6) != 0;
    charSize = d[3];
    font.height = d[3];
    pos = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    std::uint32_t headerSize = Le32(d, 8), flags = Le32(d, 12);
    count = Le32(d, 16);
    charSize = Le32(d, 20);
    font.height = static_cast<int>(Le32(d, 24));
    if (Le32(d, 28) != 8) {
      error = path + " is not 8 pixels wide";
      return false;
    }
    hasTable = flags & 1;
    pos = headerSize;
  } else {
    error = path + " is not a PSF console font";
    return false;
  }
  if (charSize != static_cast<std::size_t>(font.height) || pos + count * charSize > d.size()) {
    error = path + " has an unexpected glyph layout";
    return false;
  }
  if (!hasTable) {
    error = path + " has no Unicode table";
    return false;
  }
  for (std::size_t g = 0; g < count; ++g) {
    font.glyphs.emplace_back(d.begin() + pos + g * charSize, d.begin() + pos + (g + 1) * charSize);
  }
  pos += count * charSize;
  std::size_t g = 0;
  bool inSequence = false;
  while (g < count && pos < d.size()) {
    if (psf2) {
      if (d[pos] == 0xFF) { ++pos; ++g; inSequence = false; continue; }
      if (d[pos] == 0xFE) { ++pos; inSequence = true; continue; }
      auto c = Utf8At(d, pos);
      if (c && !inSequence) font.byChar.emplace(*c, g);
    } else {
      if (pos + 1 >= d.size()) break;
      char32_t u = d[pos] | (d[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) { ++g; inSequence = false; continue; }
      if (u == 0xFFFE) { inSequence = true; continue; }
      if (!inSequence) font.byChar.emplace(u, g);
    }
  }
  return true;
}

// Stand-ins for characters that fonts often carry under a neighbouring code point.
std::vector<char32_t> Candidates(int code) {
  std::vector<char32_t> c{pc::kCp437ToUnicode[code]};
  switch (code) {
    case 0x10: c.push_back(0x25B6); break;  // black right-pointing triangle
    case 0x11: c.push_back(0x25C0); break;
    case 0xE1: c.push_back(0x03B2); break;  // sharp s / beta
    case 0xE6: c.push_back(0x03BC); break;  // micro / mu
    case 0xED: c.push_back(0x03D5); c.push_back(0x2205); break;
    case 0xEE: c.push_back(0x2208); break;
    case 0xF9: c.push_back(0x00B7); break;
    case 0xFA: c.push_back(0x2219); break;
    case 0xFE: c.push_back(0x25AA); break;
    case 0xFF: c.push_back(0x0020); break;
  }
  return c;
}

std::optional<std::vector<std::uint8_t>> Find(const std::vector<Font>& fonts, int code) {
  for (char32_t u : Candidates(code)) {
    for (const Font& f : fonts) {
      auto it = f.byChar.find(u);
      if (it != f.byChar.end()) return f.glyphs[it->second];
    }
  }
  return std::nullopt;
}

bool LoadList(const std::vector<std::string>& paths, int height, std::vector<Font>& fonts,
              std::string& error) {
  for (const auto& p : paths) {
    Font f;
    if (!LoadFont(p, f, error)) return false;
    if (f.height != height) {
      error = p + " is " + std::to_string(f.height) + " pixels high, expected " + std::to_string(height);
      return false;
    }
    fonts.push_back(std::move(f));
  }
  return true;
}

void WriteTable(std::ofstream& out, const char* name, int height,
                const std::vector<std::vector<std::uint8_t>>& glyphs) {
  out << "const std::uint8_t " << name << "[256][" << height << "] = {\n";
  for (int c = 0; c < 256; ++c) {
    out << "    {";
    for (int r = 0; r < height; ++r) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", glyphs[c][r]);
      out << buf << (r + 1 < height ? "," : "");
    }
    out << "},\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pc_fontgen OUT.cpp --console FONT... --graphics FONT...\n");
    return 2;
  }
  std::string outPath = argv[1];
  std::vector<std::string> consolePaths, graphicsPaths;
  std::vector<bool> deriveSmall(256, false);
  std::vector<std::string>* list = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--console") {
      list = &consolePaths;
    } else if (a == "--graphics") {
      list = &graphicsPaths;
    } else if (a == "--derive-graphics" && i + 1 < argc) {
      std::string items = argv[++i];
      std::size_t pos = 0;
      while (pos < items.size()) {
        std::size_t end = items.find(',', pos);
        if (end == std::string::npos) end = items.size();
        std::string item = items.substr(pos, end - pos);
        std::size_t dash = item.find('-');
        int from = std::stoi(item.substr(0, dash));
        int to = dash == std::string::npos ? from : std::stoi(item.substr(dash + 1));
        for (int c = std::max(from, 0); c <= std::min(to, 255); ++c) deriveSmall[c] = true;
        pos = end + 1;
      }
      list = nullptr;
    } else if (list) {
      list->push_back(a);
    }
  }
  std::string error;
  std::vector<Font> console, graphics;
  if (consolePaths.empty() || graphicsPaths.empty() || !LoadList(consolePaths, 16, console, error) ||
      !LoadList(graphicsPaths, 8, graphics, error)) {
    std::fprintf(stderr, "pc_fontgen: %s\n", error.empty() ? "both font lists are needed" : error.c_str());
    return 1;
  }
  std::vector<std::vector<std::uint8_t>> big(256), small(256);
  int derived = 0;
  for (int c = 0; c < 256; ++c) {
    auto b = Find(console, c);
    auto s = deriveSmall[c] && b ? std::nullopt : Find(graphics, c);
    if (!b && !s) {
      std::fprintf(stderr, "pc_fontgen: no font has a glyph for code page 437 character %d (U+%04X)\n", c,
                   static_cast<unsigned>(pc::kCp437ToUnicode[c]));
      return 1;
    }
    if (!s) {  // merge pairs of rows of the tall glyph
      s.emplace(8);
      for (int r = 0; r < 8; ++r) (*s)[r] = (*b)[2 * r] | (*b)[2 * r + 1];
      ++derived;
    }
    if (!b) {  // double the rows of the small glyph
      b.emplace(16);
      for (int r = 0; r < 16; ++r) (*b)[r] = (*s)[r / 2];
      ++derived;
    }
    big[c] = *b;
    small[c] = *s;
  }
  std::ofstream out(outPath);
  out << "// Generated by pc_fontgen from:\n";
  for (const auto& f : console) out << "//   console:  " << f.path << "\n";
  for (const auto& f : graphics) out << "//   graphics: " << f.path << "\n";
  out << "// " << derived << " glyphs derived from the other font. Do not edit.\n";
  out << "#include \"platform/fonts.h\"\n\nnamespace pc::font {\n\n";
  WriteTable(out, "kConsole", 16, big);
  WriteTable(out, "kGraphics", 8, small);
  out << "}  // namespace pc::font\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "pc_fontgen: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
