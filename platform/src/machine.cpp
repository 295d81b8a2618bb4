// The machine: host side, keyboard, speaker and clock, the text console and its line
// editor. Graphics live in graphics.cpp, the cell view in cells.cpp.
#include <algorithm>

#include "common/numfmt.h"
#include "machine_impl.h"

#include <array>
#include <bit>
#include <cstring>
#include "platform/fonts.h"

namespace pc {

const std::array<Rgb, 16>& VgaPalette() {
  static const std::array<Rgb, 16> palette = {{
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  }};
  return palette;
}

std::optional<std::uint8_t> AltScanCode(char letter) {
  // Scan codes of the letter keys, row by row of the keyboard.
  static constexpr std::uint8_t kCodes[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
  };
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return kCodes[letter - 'A'];
}

Machine::Machine(Host& host, MachineOptions options)
    : impl_(std::make_unique<Impl>(*this, host, options)) {}

Machine::~Machine() = default;

// ---- host side -------------------------------------------------------------------

void Machine::PushKey(Key key) { impl_->keys.push_back(key); }
std::size_t Machine::QueuedKeys() const { return impl_->keys.size() + (impl_->pendingScan ? 1 : 0); }
std::uint64_t Machine::NowMs() const { return impl_->nowMs; }
void Machine::AdvanceClock(std::uint64_t ms) { impl_->nowMs += ms; }
const std::vector<Tone>& Machine::SoundLog() const { return impl_->soundLog; }
int Machine::SpeakerHz() const { return impl_->speakerHz; }
std::uint64_t Machine::SpeakerMs() const { return impl_->speakerHz ? impl_->nowMs - impl_->toneStartMs : 0; }

// ---- keyboard --------------------------------------------------------------------

bool Machine::KeyPressed() {
  if (impl_->pendingScan || !impl_->keys.empty()) return true;
  impl_->host.PollKeys(*this);
  return impl_->pendingScan || !impl_->keys.empty();
}

std::uint8_t Machine::ReadKey() {
  if (impl_->pendingScan) {
    std::uint8_t scan = *impl_->pendingScan;
    impl_->pendingScan.reset();
    return scan;
  }
  while (impl_->keys.empty()) impl_->host.WaitForKey(*this);
  Key k = impl_->keys.front();
  impl_->keys.pop_front();
  if (k.ascii == 0) {
    impl_->pendingScan = k.scan;
    return 0;
  }
  return k.ascii;
}

// ---- sound and time --------------------------------------------------------------

void Machine::Sound(int hz) {
  if (hz <= 0) {
    NoSound();
    return;
  }
  if (hz == impl_->speakerHz) return;  // the speaker keeps sounding
  if (impl_->speakerHz) impl_->soundLog.push_back({impl_->speakerHz, impl_->nowMs - impl_->toneStartMs});
  impl_->speakerHz = hz;
  impl_->toneStartMs = impl_->nowMs;
  impl_->host.SpeakerChanged(*this, hz);
}

void Machine::NoSound() {
  if (!impl_->speakerHz) return;
  impl_->soundLog.push_back({impl_->speakerHz, impl_->nowMs - impl_->toneStartMs});
  impl_->speakerHz = 0;
  impl_->host.SpeakerChanged(*this, 0);
}

void Machine::Delay(int ms) {
  if (ms > 0) impl_->host.Sleep(*this, ms);
}

// ---- text console ----------------------------------------------------------------

namespace {

// Paints one console cell: on the text screen the character with its colours, on the
// graphics screen its glyph in the text colour on black (drawn when it is needed).
void PutCell(Machine::Impl& s, int x, int y, std::uint8_t ch) {
  if (s.GraphicsShown()) {
    s.DeferCell(x, y, ch);
  } else {
    s.text[static_cast<std::size_t>(y) * kTextCols + x] = TextCell{ch, s.textFg, s.textBg};
  }
  s.Touch();
}

// Blanks the cells x1..x2 of row y.
void BlankCells(Machine::Impl& s, int x1, int x2, int y) {
  if (s.GraphicsShown()) {
    Rect r{x1 * kConsoleCellWidth, y * kConsoleCellHeight, (x2 + 1) * kConsoleCellWidth - 1,
           (y + 1) * kConsoleCellHeight - 1};
    s.SettleOver(r);
    s.FillRect(r, 0);
    s.ForgetGlyphs(r);
  } else {
    for (int x = x1; x <= x2; ++x) s.text[static_cast<std::size_t>(y) * kTextCols + x] = TextCell{' ', s.textFg, s.textBg};
  }
  s.Touch();
}

// Scrolls the active window up by one row; the new bottom row is blank.
void ScrollWindow(Machine::Impl& s) {
  if (s.GraphicsShown()) {
    int x1 = s.winX1 * kConsoleCellWidth, x2 = (s.winX2 + 1) * kConsoleCellWidth - 1;
    int y1 = s.winY1 * kConsoleCellHeight, y2 = (s.winY2 + 1) * kConsoleCellHeight - 1;
    if (!s.ScrollPending({x1, y1, x2, y2})) s.Settle();
    for (int y = y1; y + kConsoleCellHeight <= y2; ++y) {
      std::copy_n(&s.Px(x1, y + kConsoleCellHeight), x2 - x1 + 1, &s.Px(x1, y));
    }
    // Texts inside the area move with it; those pushed out of its top are gone.
    s.glyphs.ScrollUp({x1, y1, x2, y2}, kConsoleCellHeight);
  } else {
    for (int y = s.winY1; y < s.winY2; ++y) {
      for (int x = s.winX1; x <= s.winX2; ++x) {
        s.text[static_cast<std::size_t>(y) * kTextCols + x] = s.text[static_cast<std::size_t>(y + 1) * kTextCols + x];
      }
    }
  }
  BlankCells(s, s.winX1, s.winX2, s.winY2);
  ++s.scrolls;
}

void LineFeed(Machine::Impl& s) {
  if (s.curY < s.winY2) {
    ++s.curY;
  } else {
    ScrollWindow(s);
  }
}

}  // namespace

void Machine::Impl::DeferCell(int x, int y, std::uint8_t ch) {
  PendingCell& c = pending[static_cast<std::size_t>(y) * kTextCols + x];
  if (c.stamp == 0) ++pendingCount, ++pendingInRow[static_cast<std::size_t>(y)];
  c = {clock++, ch, textFg};
}

template <class F>
void Machine::Impl::EachPending(int c1, int c2, int r1, int r2, F f) {
  if (pendingCount == 0) return;
  c1 = std::max(c1, 0), c2 = std::min(c2, kTextCols - 1);
  r1 = std::max(r1, 0), r2 = std::min(r2, kTextRows - 1);
  for (int row = r1; row <= r2; ++row) {
    if (pendingInRow[static_cast<std::size_t>(row)] == 0) continue;
    for (int col = c1; col <= c2; ++col) {
      PendingCell& c = pending[static_cast<std::size_t>(row) * kTextCols + col];
      if (c.stamp == 0) continue;
      const int x = col * kConsoleCellWidth, y = row * kConsoleCellHeight;
      const int what = f(Rect{x, y, x + kConsoleCellWidth - 1, y + kConsoleCellHeight - 1});
      if (what == 0) continue;
      const PendingCell cell = c;
      c.stamp = 0;
      --pendingCount, --pendingInRow[static_cast<std::size_t>(row)];
      if (what > 0) DrawCell(col, row, cell.ch, cell.fg, cell.stamp);
    }
  }
}

namespace {

// The console cells that a rectangle of pixels meets: columns and rows, corners included.
Rect CellsMet(Rect r) {
  return {std::max(r.x1, 0) / kConsoleCellWidth, std::max(r.y1, 0) / kConsoleCellHeight,
          r.x2 < 0 ? -1 : r.x2 / kConsoleCellWidth, r.y2 < 0 ? -1 : r.y2 / kConsoleCellHeight};
}

}  // namespace

void Machine::Impl::Settle() {
  EachPending(0, kTextCols - 1, 0, kTextRows - 1, [](Rect) { return 1; });
}

void Machine::Impl::SettleNear(Rect r) {
  if (r.Empty()) return;
  const Rect c = CellsMet(r);
  EachPending(c.x1, c.x2, c.y1, c.y2, [](Rect) { return 1; });
}

void Machine::Impl::SettleOver(Rect r) {
  if (r.Empty()) return;
  const Rect c = CellsMet(r);
  EachPending(c.x1, c.x2, c.y1, c.y2, [&](Rect box) {
    return box.x1 >= r.x1 && box.y1 >= r.y1 && box.x2 <= r.x2 && box.y2 <= r.y2 ? -1 : 1;
  });
}

bool Machine::Impl::ScrollPending(Rect a) {
  if (pendingCount == 0) return true;
  // A drawn cell's texts and marks would move with the scroll or stay where they are;
  // carried along undrawn, the cell forgets what lies under it after the scroll instead
  // of before. The same, unless a mark lies in the area (marks do not scroll) or a
  // text's middle (which decides whether the scroll moves it) lies where a cell can
  // cover half of it while the scroll moves the text and not the cell or the other way
  // round: on the area's left edge, on the column right of it, or on the top line of its
  // second cell row (the top row's cells scroll out). A text half in the top row, or
  // half in the bottom row and below it, is gone either way: scrolled out, or forgotten
  // with the bottom row that the scroll blanks.
  for (const ImageMark& k : marks) {
    if (!Intersect({k.x - 1, k.y1, k.x + 1, k.y2}, a).Empty()) return false;
  }
  bool clear = true;
  auto check = [&](const ImageGlyph& g) {
    const int cx = g.x + 4, cy = g.y + g.height / 2;
    if (cx < a.x1 || cx > a.x2 + 1 || cy < a.y1 || cy > a.y2 + 1) return;
    clear = clear && cx != a.x1 && cx != a.x2 + 1 && cy != a.y1 + kConsoleCellHeight;
  };
  // Those lines' characters have their corners 4 pixels left of the middle and 4 or 8
  // above it.
  glyphs.ForEachCornerIn({a.x1 - 4, a.y1 - 8, a.x1 - 4, a.y2 - 3}, check);
  glyphs.ForEachCornerIn({a.x2 - 3, a.y1 - 8, a.x2 - 3, a.y2 - 3}, check);
  glyphs.ForEachCornerIn({a.x1 - 4, a.y1 + 8, a.x2 - 3, a.y1 + 12}, check);
  if (!clear) return false;
  const int c1 = a.x1 / kConsoleCellWidth, c2 = a.x2 / kConsoleCellWidth;
  const int top = a.y1 / kConsoleCellHeight, bottom = a.y2 / kConsoleCellHeight;
  for (int row = top; row <= bottom; ++row) {
    for (int col = c1; col <= c2; ++col) {
      PendingCell& to = pending[static_cast<std::size_t>(row) * kTextCols + col];
      const PendingCell from = row < bottom ? pending[static_cast<std::size_t>(row + 1) * kTextCols + col] : PendingCell{};
      pendingInRow[static_cast<std::size_t>(row)] += (from.stamp != 0) - (to.stamp != 0);
      pendingCount += (from.stamp != 0) - (to.stamp != 0);
      to = from;
    }
  }
  return true;
}

void Machine::Impl::DropPending() {
  EachPending(0, kTextCols - 1, 0, kTextRows - 1, [](Rect) { return -1; });
}

void Machine::Impl::DrawCell(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint64_t stamp) {
  const std::uint8_t* glyph = font::kConsole[ch];
  int px = x * kConsoleCellWidth, py = y * kConsoleCellHeight;
  bool visible = false;
  // Eight pixels at a time: each bit of the glyph's row becomes a byte of 0xFF.
  static const auto kSpread = [] {
    std::array<std::uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 8; ++c) {
        // The byte of column c is the c-th in memory.
        const int shift = std::endian::native == std::endian::little ? 8 * c : 8 * (7 - c);
        if (b & (0x80 >> c)) t[static_cast<std::size_t>(b)] |= std::uint64_t{0xFF} << shift;
      }
    }
    return t;
  }();
  const std::uint64_t colour = std::uint64_t{fg} * 0x0101010101010101ULL;
  for (int r = 0; r < kConsoleCellHeight; ++r) {
    const std::uint8_t bits = glyph[r];
    visible |= bits != 0;
    const std::uint64_t row = kSpread[bits] & colour;
    std::memcpy(&Px(px, py + r), &row, sizeof row);
  }
  ForgetGlyphs({px, py, px + kConsoleCellWidth - 1, py + kConsoleCellHeight - 1});
  if (visible && fg != 0) AddGlyph(px, py, ch, kConsoleCellHeight, 0, false, stamp);
}

void Machine::Impl::BackToText() {
  // Nothing shows or reads the graphics picture in text mode, and graphics start again
  // on a cleared one (or a saved display): the cells not drawn are not needed.
  DropPending();
  mode = VideoMode::Text;
  for (auto& c : text) c = TextCell{' ', 7, 0};
  curX = winX1;
  curY = winY1;
  Touch();
}

void Machine::TextMode(int /*mode*/) {
  // Every text mode is the 80 x 25 colour screen on this machine.
  auto& s = *impl_;
  if (s.GraphicsShown()) s.BackToText();
  s.winX1 = 0, s.winY1 = 0, s.winX2 = kTextCols - 1, s.winY2 = kTextRows - 1;
  s.textFg = 7;
  s.textBg = 0;
  ClrScr();
}

void Machine::Window(int x1, int y1, int x2, int y2) {
  auto& s = *impl_;
  if (x1 < 1 || y1 < 1 || x2 > kTextCols || y2 > kTextRows || x1 > x2 || y1 > y2) return;  // ignored
  s.winX1 = x1 - 1, s.winY1 = y1 - 1, s.winX2 = x2 - 1, s.winY2 = y2 - 1;
  s.curX = s.winX1;
  s.curY = s.winY1;
  s.Touch();
}

void Machine::ClrScr() {
  auto& s = *impl_;
  for (int y = s.winY1; y <= s.winY2; ++y) BlankCells(s, s.winX1, s.winX2, y);
  s.curX = s.winX1;
  s.curY = s.winY1;
}

void Machine::ClrEol() { BlankCells(*impl_, impl_->curX, impl_->winX2, impl_->curY); }

void Machine::GotoXY(int x, int y) {
  auto& s = *impl_;
  int ax = s.winX1 + x - 1, ay = s.winY1 + y - 1;
  if (x < 1 || y < 1 || ax > s.winX2 || ay > s.winY2) return;  // outside the window: ignored
  s.curX = ax;
  s.curY = ay;
  s.Touch();
}

int Machine::WhereX() const { return impl_->curX - impl_->winX1 + 1; }
int Machine::WhereY() const { return impl_->curY - impl_->winY1 + 1; }
void Machine::TextColor(int color) { impl_->textFg = static_cast<std::uint8_t>(color & 0x0F); }
void Machine::TextBackground(int color) { impl_->textBg = static_cast<std::uint8_t>(color & 0x07); }

void Machine::Write(char c) {
  auto& s = *impl_;
  auto b = static_cast<std::uint8_t>(c);
  switch (b) {
    case 7:  // bell
      Sound(800);
      Delay(100);
      NoSound();
      return;
    case 8:
      if (s.curX > s.winX1) --s.curX;
      s.Touch();
      return;
    case 10:
      LineFeed(s);
      s.Touch();
      return;
    case 13:
      s.curX = s.winX1;
      s.Touch();
      return;
    default:
      PutCell(s, s.curX, s.curY, b);
      if (s.curX < s.winX2) {
        ++s.curX;
      } else {
        s.curX = s.winX1;
        LineFeed(s);
      }
  }
}

void Machine::Write(std::string_view text) {
  for (char c : text) Write(c);
}

void Machine::WriteInt(long long value, int width) { Write(num::FormatInt(value, width)); }
void Machine::WriteReal(long double value, int width, int decimals) { Write(num::FormatFixed(value, width, decimals)); }
void Machine::WriteSci(long double value, int width) { Write(num::FormatSci(value, width)); }
void Machine::WriteLn() {
  Write('\r');
  Write('\n');
}

// ---- line input ------------------------------------------------------------------

bool ConsoleLines::NextLine(std::string& line) { return m_.EditLine(line); }

bool Machine::EditLine(std::string& line) {
  constexpr std::size_t kMaxLine = 127;  // the console's line buffer
  auto& s = *impl_;
  struct Echo {
    int x, y;
    std::uint64_t scrolls;
  };
  std::vector<Echo> echoes;  // where each character of the line was echoed
  line.clear();
  auto eraseLast = [&] {
    Echo e = echoes.back();
    echoes.pop_back();
    line.pop_back();
    int y = e.y - static_cast<int>(s.scrolls - e.scrolls);  // the window may have scrolled since
    if (y < s.winY1) y = s.winY1;
    PutCell(s, e.x, y, ' ');
    s.curX = e.x;
    s.curY = y;
  };
  for (;;) {
    std::uint8_t b = ReadKey();
    if (b == 0) {  // an extended key: its scan code follows and is ignored
      ReadKey();
      continue;
    }
    if (b == ascii::kEnter) {
      WriteLn();
      return true;
    }
    if (b == ascii::kBackspace) {
      if (!line.empty()) eraseLast();
      continue;
    }
    if (b == ascii::kEsc) {
      while (!line.empty()) eraseLast();
      continue;
    }
    if (b < 32 || line.size() >= kMaxLine) continue;
    echoes.push_back({s.curX, s.curY, s.scrolls});
    line.push_back(static_cast<char>(b));
    Write(static_cast<char>(b));
  }
}

num::ReadStatus Machine::ReadInt(std::int16_t& value) { return impl_->reader.ReadInt16(value); }
num::ReadStatus Machine::ReadReal(double& value) { return impl_->reader.ReadReal(value); }
num::ReadStatus Machine::ReadText(std::string& text, std::size_t maxLength) {
  return impl_->reader.ReadText(text, maxLength);
}
num::ReadStatus Machine::ReadLn() { return impl_->reader.DiscardLine(); }

// ---- ScreenView ------------------------------------------------------------------

VideoMode Machine::Mode() const { return impl_->mode; }
int Machine::PixelWidth() const { return kGraphWidth; }
int Machine::PixelHeight() const {
  return impl_->GraphicsShown() ? kGraphHeight : kTextRows * kConsoleCellHeight;
}

const std::uint8_t* Machine::Pixels() const {
  auto& s = *impl_;
  if (s.GraphicsShown()) {
    s.Settle();
    return s.fb.data();
  }
  if (s.textPictureVersion != s.version || s.textPicture.empty()) {
    s.textPicture.assign(static_cast<std::size_t>(kGraphWidth) * kTextRows * kConsoleCellHeight, 0);
    for (int row = 0; row < kTextRows; ++row) {
      for (int col = 0; col < kTextCols; ++col) {
        const TextCell& cell = s.text[static_cast<std::size_t>(row) * kTextCols + col];
        const std::uint8_t* glyph = font::kConsole[cell.ch];
        for (int r = 0; r < kConsoleCellHeight; ++r) {
          std::uint8_t* out = &s.textPicture[static_cast<std::size_t>(row * kConsoleCellHeight + r) * kGraphWidth +
                                             col * kConsoleCellWidth];
          for (int c = 0; c < kConsoleCellWidth; ++c) out[c] = (glyph[r] & (0x80 >> c)) ? cell.fg : cell.bg;
        }
      }
    }
    s.textPictureVersion = s.version;
  }
  return s.textPicture.data();
}

const std::array<Rgb, 16>& Machine::Palette() const { return VgaPalette(); }

const TextCell& Machine::TextAt(int col, int row) const {
  static const TextCell kBlank{};
  if (col < 0 || row < 0 || col >= kTextCols || row >= kTextRows) return kBlank;
  return impl_->text[static_cast<std::size_t>(row) * kTextCols + col];
}

int Machine::CursorCol() const { return impl_->curX; }
int Machine::CursorRow() const { return impl_->curY; }
std::uint64_t Machine::Version() const { return impl_->version; }

// ---- the whole display at once -------------------------------------------------------

class Machine::DisplaySnapshot {
 public:
  explicit DisplaySnapshot(const Impl& s)
      : mode(s.mode), text(s.text), winX1(s.winX1), winY1(s.winY1), winX2(s.winX2), winY2(s.winY2),
        curX(s.curX), curY(s.curY), textFg(s.textFg), textBg(s.textBg), graphInitialised(s.graphInitialised),
        fb(s.fb), view(s.view), clip(s.clip), color(s.color), bkColor(s.bkColor), fillPattern(s.fillPattern),
        fillColor(s.fillColor), lineStyle(s.lineStyle), lineThickness(s.lineThickness),
        userPattern(s.userPattern), glyphs(s.glyphs), nextText(s.nextText), marks(s.marks) {}

  void Into(Impl& s) const {
    s.mode = mode;
    s.text = text;
    s.winX1 = winX1, s.winY1 = winY1, s.winX2 = winX2, s.winY2 = winY2;
    s.curX = curX, s.curY = curY;
    s.textFg = textFg, s.textBg = textBg;
    s.graphInitialised = graphInitialised;
    s.fb = fb;
    s.view = view;
    s.clip = clip;
    s.color = color, s.bkColor = bkColor;
    s.fillPattern = fillPattern, s.fillColor = fillColor;
    s.lineStyle = lineStyle, s.lineThickness = lineThickness, s.userPattern = userPattern;
    s.glyphs = glyphs;
    s.nextText = nextText;
    s.marks = marks;
    s.Touch();
  }

 private:
  VideoMode mode;
  std::array<TextCell, kTextCols * kTextRows> text;
  int winX1, winY1, winX2, winY2;
  int curX, curY;
  std::uint8_t textFg, textBg;
  bool graphInitialised;
  std::vector<std::uint8_t> fb;
  Rect view;
  bool clip;
  int color, bkColor;
  int fillPattern, fillColor;
  int lineStyle, lineThickness;
  unsigned userPattern;
  GlyphStore glyphs;
  std::uint32_t nextText;
  std::vector<ImageMark> marks;
};

std::shared_ptr<const Machine::DisplaySnapshot> Machine::SaveDisplay() const {
  impl_->Settle();
  return std::make_shared<const DisplaySnapshot>(*impl_);
}

void Machine::RestoreDisplay(const DisplaySnapshot& snapshot) {
  impl_->DropPending();
  snapshot.Into(*impl_);
}

}  // namespace pc
