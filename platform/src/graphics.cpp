// The graphics screen: 640 x 480 in 16 colours, with a viewport, fill patterns, line
// styles, the 8 x 8 text font and saved images.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "machine_impl.h"
#include "platform/fonts.h"

namespace pc {

namespace {

constexpr Rect kScreen{0, 0, kGraphWidth - 1, kGraphHeight - 1};

// Fill patterns 0..11, one byte per row of an 8 x 8 tile aligned to the screen; a set
// bit takes the fill colour, a clear bit the background colour.
constexpr std::uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // thick slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // thick backslashes
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

// For each byte of a glyph row, the bytes of its eight pixels in memory order that
// the set bits cover (bit 7 is the leftmost pixel): 0xFF where set, 0 where clear.
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned v = 0; v < 256; ++v) {
    for (int b = 0; b < 8; ++b) {
      if (v & (0x80u >> b)) masks[v] |= std::uint64_t{0xFF} << (8 * (std::endian::native == std::endian::little ? b : 7 - b));
    }
  }
  return masks;
}();

// Line style patterns: solid, dotted, centre, dashed; bit 15 is the first pixel.
constexpr unsigned kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

long long Area(Rect r) { return r.Empty() ? 0 : static_cast<long long>(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1); }

Rect GlyphBox(const ImageGlyph& g) { return {g.x, g.y, g.x + 7, g.y + g.height - 1}; }

// True when `r` covers at least half of the glyph's box.
bool MostlyInside(const ImageGlyph& g, Rect r) {
  Rect box = GlyphBox(g);
  return 2 * Area(Intersect(box, r)) >= Area(box);
}

}  // namespace

int GlyphStore::Bucket(int x, int y) {
  const int bx = std::clamp(x >> 3, 0, kBucketCols - 1), by = std::clamp(y >> 3, 0, kBucketRows - 1);
  return by * kBucketCols + bx;
}

void GlyphStore::Clear() {
  // Every list is empty already when no character came in since the lists were made.
  if (!all_.empty()) std::fill(head_.begin(), head_.end(), 0u);
  all_.clear();
  stamp_.clear();
  inOrder_ = true;
  alive_.clear();
  blank_.clear();
  next_.clear();
  dead_ = 0;
}

void GlyphStore::Index(std::uint32_t i) {
  std::uint32_t& head = head_[static_cast<std::size_t>(Bucket(all_[i].x, all_[i].y))];
  next_[i] = head;
  head = i + 1;
}

void GlyphStore::Reindex() {
  std::fill(head_.begin(), head_.end(), 0u);
  for (std::uint32_t i = 0; i < all_.size(); ++i) {
    if (alive_[i]) Index(i);
  }
}

std::vector<std::uint32_t> GlyphStore::DrawingOrder() const {
  std::vector<std::uint32_t> order;
  order.reserve(Size());
  for (std::uint32_t i = 0; i < all_.size(); ++i) {
    if (alive_[i]) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return stamp_[a] < stamp_[b]; });
  return order;
}

void GlyphStore::Compact() {
  std::vector<ImageGlyph> keep;
  std::vector<bool> keepBlank;
  std::vector<std::uint64_t> keepStamp;
  keep.reserve(Size());
  for (std::uint32_t i : DrawingOrder()) keep.push_back(all_[i]), keepBlank.push_back(blank_[i]), keepStamp.push_back(stamp_[i]);
  all_ = std::move(keep);
  blank_ = std::move(keepBlank);
  stamp_ = std::move(keepStamp);
  inOrder_ = true;
  alive_.assign(all_.size(), true);
  next_.assign(all_.size(), 0);
  dead_ = 0;
  Reindex();
}

void GlyphStore::Add(const ImageGlyph& g, bool blank, std::uint64_t stamp) {
  std::uint32_t* const head = &head_[static_cast<std::size_t>(Bucket(g.x, g.y))];
  auto same = [&](std::uint32_t i) { return all_[i].x == g.x && all_[i].y == g.y && all_[i].height == g.height; };
  if (blank) {
    for (std::uint32_t e = *head; e != 0; e = next_[e - 1]) {
      if (alive_[e - 1] && same(e - 1) && !blank_[e - 1]) return;
    }
  }
  // The character at the same place is replaced; forgotten ones leave the list on the way.
  for (std::uint32_t* link = head; *link != 0;) {
    const std::uint32_t i = *link - 1;
    if (alive_[i] && same(i)) alive_[i] = false, ++dead_;
    if (alive_[i]) {
      link = &next_[i];
    } else {
      *link = next_[i];
    }
  }
  if (!stamp_.empty() && stamp < stamp_.back()) inOrder_ = false;
  all_.push_back(g);
  stamp_.push_back(stamp);
  alive_.push_back(true);
  blank_.push_back(blank);
  next_.push_back(0);
  Index(static_cast<std::uint32_t>(all_.size() - 1));
  if (dead_ > kCompactFloor && dead_ > 2 * Size()) Compact();
}

void GlyphStore::Forget(Rect r) {
  if (r.Empty() || Size() == 0) return;
  // Half of a character's box (8 x 8 or 8 x 16) lies inside `r` only when at least 4
  // of its columns and half of its rows do: its top left corner is at most 4 pixels
  // left of the rectangle's left edge and 3 short of its right edge, at most 8 above
  // its top (a 16-pixel character) and 3 short of its bottom (an 8-pixel one).
  const int left = r.x1 - 4, right = r.x2 - 3, top = r.y1 - 8, bottom = r.y2 - 3;
  if (left > right || top > bottom) return;
  auto covers = [&](const ImageGlyph& g) {
    return g.x >= left && g.x <= right && g.y >= top && g.y <= bottom && MostlyInside(g, r);
  };
  const int bx1 = std::clamp(left >> 3, 0, kBucketCols - 1), bx2 = std::clamp(right >> 3, 0, kBucketCols - 1);
  const int by1 = std::clamp(top >> 3, 0, kBucketRows - 1), by2 = std::clamp(bottom >> 3, 0, kBucketRows - 1);
  const std::size_t covered = static_cast<std::size_t>(bx2 - bx1 + 1) * static_cast<std::size_t>(by2 - by1 + 1);
  if (covered > Size()) {
    // A large area (a cleared screen or panel): every character, not every bucket.
    for (std::size_t i = 0; i < all_.size(); ++i) {
      if (alive_[i] && covers(all_[i])) alive_[i] = false, ++dead_;
    }
  } else {
    for (int by = by1; by <= by2; ++by) {
      for (int bx = bx1; bx <= bx2; ++bx) {
        for (std::uint32_t* link = &head_[static_cast<std::size_t>(by) * kBucketCols + bx]; *link != 0;) {
          const std::uint32_t i = *link - 1;
          if (alive_[i] && covers(all_[i])) alive_[i] = false, ++dead_;
          if (alive_[i]) {
            link = &next_[i];
          } else {
            *link = next_[i];
          }
        }
      }
    }
  }
  if (dead_ > kCompactFloor && dead_ > 2 * Size()) Compact();
}

void GlyphStore::ScrollUp(Rect area, int dy) {
  bool changed = false;
  for (std::size_t i = 0; i < all_.size(); ++i) {
    if (!alive_[i]) continue;
    ImageGlyph& g = all_[i];
    const int cx = g.x + 4, cy = g.y + g.height / 2;
    if (cx < area.x1 || cx > area.x2 || cy < area.y1 || cy > area.y2) continue;
    g.y -= dy;
    changed = true;
    if (g.y + g.height / 2 < area.y1) alive_[i] = false, ++dead_;
  }
  if (!changed) return;
  Reindex();
  if (dead_ > kCompactFloor && dead_ > 2 * Size()) Compact();
}

void Machine::Impl::ForgetGlyphs(Rect r) {
  if (r.Empty()) return;
  glyphs.Forget(r);
  if (!marks.empty()) {
    std::erase_if(marks, [&](const ImageMark& k) {
      const Rect box{k.x - 1, k.y1, k.x + 1, k.y2};
      return 2 * Area(Intersect(box, r)) >= Area(box);
    });
  }
}

void Machine::Impl::AddGlyph(int x, int y, std::uint8_t ch, std::uint8_t height, std::uint32_t text, bool blank,
                             std::uint64_t stamp) {
  glyphs.Add({x, y, ch, height, text}, blank, stamp != 0 ? stamp : clock++);
}

void Machine::Impl::FillRect(Rect r, std::uint8_t c) {
  r = Intersect(r, kScreen);
  for (int y = r.y1; y <= r.y2; ++y) std::fill_n(&Px(r.x1, y), r.x2 - r.x1 + 1, c);
  Touch();
}

void Machine::Impl::StartGraphicsScreen() {
  DropPending();
  mode = VideoMode::Graphics;
  fb.assign(static_cast<std::size_t>(kGraphWidth) * kGraphHeight, 0);
  glyphs.Clear();
  marks.clear();
  graphInitialised = true;
  view = kScreen;
  clip = true;
  color = 15;
  bkColor = 0;
  fillPattern = kSolidFill;
  fillColor = 15;
  lineStyle = kSolidLn;
  lineThickness = kNormWidth;
  userPattern = 0xFFFF;
  Touch();
}

// ---- start and end ---------------------------------------------------------------

void Machine::InitGraph(int& driver, int& mode, std::string_view /*driverPath*/) {
  auto& s = *impl_;
  if (driver != kDetect && driver != kVga) {
    s.graphResult = grInvalidDriver;
    return;
  }
  if (s.options.noGraphicsAdapter) {
    driver = grNotDetected;
    s.graphResult = grNotDetected;
    return;
  }
  if (driver == kVga && mode != kVgaHi) {
    s.graphResult = grInvalidMode;
    return;
  }
  driver = kVga;
  mode = kVgaHi;
  s.StartGraphicsScreen();
  s.graphResult = grOk;
}

int Machine::GraphResult() {
  int r = impl_->graphResult;
  impl_->graphResult = grOk;
  return r;
}

void Machine::CloseGraph() {
  auto& s = *impl_;
  if (!s.graphInitialised) return;
  s.graphInitialised = false;
  s.glyphs.Clear();
  s.marks.clear();
  if (s.GraphicsShown()) s.BackToText();
}

void Machine::RestoreCrtMode() {
  if (impl_->GraphicsShown()) impl_->BackToText();
}

int Machine::GetMaxX() const { return kGraphWidth - 1; }
int Machine::GetMaxY() const { return kGraphHeight - 1; }
int Machine::GetMaxColor() const { return 15; }

// Graphics operations act only while the graphics screen is shown.
#define PC_NEED_GRAPHICS()                 \
  do {                                     \
    if (!impl_->GraphicsShown()) {         \
      impl_->graphResult = grNoInitGraph;  \
      return;                              \
    }                                      \
  } while (0)

// ---- state -----------------------------------------------------------------------

void Machine::SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  PC_NEED_GRAPHICS();
  if (x1 < 0 || y1 < 0 || x2 >= kGraphWidth || y2 >= kGraphHeight || x1 > x2 || y1 > y2) {
    impl_->graphResult = grError;
    return;
  }
  impl_->view = {x1, y1, x2, y2};
  impl_->clip = clip;
}

void Machine::ClearViewPort() {
  PC_NEED_GRAPHICS();
  auto& s = *impl_;
  s.SettleOver(s.view);
  s.FillRect(s.view, static_cast<std::uint8_t>(s.bkColor));
  s.ForgetGlyphs(s.view);
}

void Machine::SetColor(int color) { impl_->color = color & 0x0F; }
int Machine::GetColor() const { return impl_->color; }
void Machine::SetBkColor(int color) { impl_->bkColor = color & 0x0F; }

void Machine::SetFillStyle(int pattern, int color) {
  if (pattern < 0 || pattern > kCloseDotFill) {
    impl_->graphResult = grError;
    return;
  }
  impl_->fillPattern = pattern;
  impl_->fillColor = color & 0x0F;
}

void Machine::SetLineStyle(int style, unsigned pattern, int thickness) {
  if (style < kSolidLn || style > kUserBitLn || (thickness != kNormWidth && thickness != kThickWidth)) {
    impl_->graphResult = grError;
    return;
  }
  impl_->lineStyle = style;
  impl_->userPattern = pattern & 0xFFFF;
  impl_->lineThickness = thickness;
}

// ---- drawing ---------------------------------------------------------------------

void Machine::Bar(int x1, int y1, int x2, int y2) {
  PC_NEED_GRAPHICS();
  auto& s = *impl_;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Rect r = Intersect(Intersect({x1 + s.view.x1, y1 + s.view.y1, x2 + s.view.x1, y2 + s.view.y1}, s.ClipRect()), kScreen);
  if (r.Empty()) return;
  s.SettleOver(r);
  const std::uint8_t* pat = kFillPatterns[s.fillPattern];
  auto fg = static_cast<std::uint8_t>(s.fillColor), bg = static_cast<std::uint8_t>(s.bkColor);
  const int n = r.x2 - r.x1 + 1;
  for (int y = r.y1; y <= r.y2; ++y) {
    // The row's eight pixels of the tile from the bar's first column on: then each run
    // of eight pixels is one copy.
    std::uint8_t tile[8];
    for (int i = 0; i < 8; ++i) tile[i] = (pat[y & 7] & (0x80 >> ((r.x1 + i) & 7))) ? fg : bg;
    std::uint8_t* d = &s.Px(r.x1, y);
    int x = 0;
    for (; x + 8 <= n; x += 8) std::memcpy(d + x, tile, 8);
    std::memcpy(d + x, tile, static_cast<std::size_t>(n - x));
  }
  s.ForgetGlyphs(r);
  s.Touch();
}

void Machine::Line(int x1, int y1, int x2, int y2) {
  PC_NEED_GRAPHICS();
  auto& s = *impl_;
  // The line's pixels and a mark stay within its box and one pixel around it.
  s.SettleNear({std::min(x1, x2) + s.view.x1 - 1, std::min(y1, y2) + s.view.y1 - 1, std::max(x1, x2) + s.view.x1 + 1,
                std::max(y1, y2) + s.view.y1 + 1});
  unsigned pattern = s.lineStyle == kUserBitLn ? s.userPattern : kLinePatterns[s.lineStyle];
  Rect area = Intersect(s.ClipRect(), kScreen);
  auto c = static_cast<std::uint8_t>(s.color);
  auto plot = [&](int x, int y) {
    if (x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2) s.Px(x, y) = c;
  };
  x1 += s.view.x1, x2 += s.view.x1, y1 += s.view.y1, y2 += s.view.y1;
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  bool mostlyHorizontal = dx >= dy;
  int err = dx - dy;
  int x = x1, y = y1;
  for (int i = 0;; ++i) {
    if (pattern & (0x8000u >> (i % 16))) {
      plot(x, y);
      if (s.lineThickness == kThickWidth) {  // three pixels across the line
        if (mostlyHorizontal) {
          plot(x, y - 1), plot(x, y + 1);
        } else {
          plot(x - 1, y), plot(x + 1, y);
        }
      }
    }
    if (x == x2 && y == y2) break;
    int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
  if (s.lineThickness == kThickWidth && x1 == x2 && pattern == 0xFFFF) {
    const int top = std::max(std::min(y1, y2), area.y1), bottom = std::min(std::max(y1, y2), area.y2);
    if (top <= bottom && x1 >= area.x1 - 1 && x1 <= area.x2 + 1) s.marks.push_back({x1, top, bottom, c});
  }
  s.Touch();
}

void Machine::OutTextXY(int x, int y, std::string_view text) {
  PC_NEED_GRAPHICS();
  auto& s = *impl_;
  if (text.empty()) return;
  s.SettleNear({x + s.view.x1, y + s.view.y1, x + s.view.x1 + 8 * static_cast<int>(text.size()) - 1, y + s.view.y1 + 7});
  Rect area = Intersect(s.ClipRect(), kScreen);
  const std::uint64_t colour = 0x0101010101010101ULL * static_cast<std::uint8_t>(s.color);
  int gy = y + s.view.y1;
  const std::uint32_t id = s.nextText++;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int gx = x + s.view.x1 + 8 * static_cast<int>(i);
    // A character that does not fit the clipping area as a whole is left out.
    if (gx < area.x1 || gx + 7 > area.x2 || gy < area.y1 || gy + 7 > area.y2) continue;
    auto ch = static_cast<std::uint8_t>(text[i]);
    const std::uint8_t* glyph = font::kGraphics[ch];
    bool visible = false;
    for (int r = 0; r < 8; ++r) {
      if (glyph[r] == 0) continue;
      // The row's eight pixels at once: the set bits take the colour, the others stay.
      const std::uint64_t mask = kRowMasks[glyph[r]];
      std::uint8_t* d = &s.Px(gx, gy + r);
      std::uint64_t px;
      std::memcpy(&px, d, sizeof px);
      px = (px & ~mask) | (colour & mask);
      std::memcpy(d, &px, sizeof px);
      visible = true;
    }
    // Blanks are remembered too (they change no pixel): on a filled bar they are the
    // spaces between the words.
    s.AddGlyph(gx, gy, ch, 8, id, !visible);
  }
  s.Touch();
}

int Machine::TextWidth(std::string_view text) const { return 8 * static_cast<int>(text.size()); }
int Machine::TextHeight(std::string_view /*text*/) const { return 8; }

// ---- images ----------------------------------------------------------------------

std::size_t Machine::ImageSize(int x1, int y1, int x2, int y2) const {
  // Four bit planes of whole bytes per row, and a header with the width and height.
  std::size_t w = static_cast<std::size_t>(std::abs(x2 - x1)) + 1, h = static_cast<std::size_t>(std::abs(y2 - y1)) + 1;
  return 6 + h * 4 * ((w + 7) / 8);
}

void Machine::GetImage(int x1, int y1, int x2, int y2, Image& image) const {
  const auto& s = *impl_;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Rect r{x1 + s.view.x1, y1 + s.view.y1, x2 + s.view.x1, y2 + s.view.y1};
  // A cell can make or forget a text that lies half in `r` from a glyph's width or
  // height away.
  impl_->SettleNear({r.x1 - 8, r.y1 - 16, r.x2 + 8, r.y2 + 16});
  image.width = r.x2 - r.x1 + 1;
  image.height = r.y2 - r.y1 + 1;
  image.glyphs.clear();
  if (s.GraphicsShown() && r.x1 >= 0 && r.y1 >= 0 && r.x2 < kGraphWidth && r.y2 < kGraphHeight) {
    // All on the screen: the rows are copied in, with nothing cleared first.
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = r.y1; y <= r.y2; ++y) {
      const std::uint8_t* row = &s.fb[static_cast<std::size_t>(y) * kGraphWidth + r.x1];
      image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
  } else {
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    if (!s.GraphicsShown()) return;
    const int xa = std::max(r.x1, 0), xb = std::min(r.x2, kGraphWidth - 1);
    for (int y = std::max(r.y1, 0); xa <= xb && y <= std::min(r.y2, kGraphHeight - 1); ++y) {
      std::copy_n(&s.fb[static_cast<std::size_t>(y) * kGraphWidth + xa], xb - xa + 1, &image.pixels[static_cast<std::size_t>(y - r.y1) * image.width + (xa - r.x1)]);
    }
  }
  s.glyphs.ForEach([&](const ImageGlyph& g) {
    if (MostlyInside(g, r)) image.glyphs.push_back({g.x - r.x1, g.y - r.y1, g.ch, g.height, g.text});
  });
  image.marks.clear();
  for (const ImageMark& k : s.marks) {
    if (k.x >= r.x1 && k.x <= r.x2 && k.y1 >= r.y1 && k.y2 <= r.y2) {
      image.marks.push_back({k.x - r.x1, k.y1 - r.y1, k.y2 - r.y1, k.color});
    }
  }
}

void Machine::PutImage(int x, int y, const Image& image, int mode) {
  PC_NEED_GRAPHICS();
  auto& s = *impl_;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return;
  }
  int ox = x + s.view.x1, oy = y + s.view.y1;
  // Only the part on the screen (and inside the viewport when clipping) is drawn.
  Rect r = Intersect(Intersect({ox, oy, ox + image.width - 1, oy + image.height - 1}, s.ClipRect()), kScreen);
  if (r.Empty()) return;
  if (mode == kCopyPut || mode == kNotPut) {
    s.SettleOver(r);  // every pixel of r is replaced
  } else {
    s.SettleNear(r);
  }
  const int n = r.x2 - r.x1 + 1;
  for (int py = r.y1; py <= r.y2; ++py) {
    const std::uint8_t* src = &image.pixels[static_cast<std::size_t>(py - oy) * image.width + (r.x1 - ox)];
    std::uint8_t* d = &s.Px(r.x1, py);
    switch (mode) {
      case kXorPut: for (int i = 0; i < n; ++i) d[i] = (d[i] ^ src[i]) & 0x0F; break;
      case kOrPut: for (int i = 0; i < n; ++i) d[i] = (d[i] | src[i]) & 0x0F; break;
      case kAndPut: for (int i = 0; i < n; ++i) d[i] = d[i] & src[i]; break;
      case kNotPut: for (int i = 0; i < n; ++i) d[i] = ~src[i] & 0x0F; break;
      default: {
        // Eight pixels at a time (a screen restored from its saved image is 300 KB).
        constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0FULL;
        int i = 0;
        for (; i + 8 <= n; i += 8) {
          std::uint64_t w;
          std::memcpy(&w, src + i, sizeof w);
          w &= kLowNibbles;
          std::memcpy(d + i, &w, sizeof w);
        }
        for (; i < n; ++i) d[i] = src[i] & 0x0F;
        break;
      }
    }
  }
  if (mode == kCopyPut || mode == kNotPut) {
    s.ForgetGlyphs(r);
    if (mode == kCopyPut) {  // the texts saved with the image come back with it
      for (const auto& g : image.glyphs) {
        ImageGlyph placed{g.x + ox, g.y + oy, g.ch, g.height, g.text};
        if (MostlyInside(placed, r)) s.AddGlyph(placed.x, placed.y, placed.ch, placed.height, placed.text);
      }
      for (const ImageMark& k : image.marks) {
        const ImageMark placed{k.x + ox, k.y1 + oy, k.y2 + oy, k.color};
        if (placed.x >= r.x1 && placed.x <= r.x2 && placed.y1 >= r.y1 && placed.y2 <= r.y2) s.marks.push_back(placed);
      }
    }
  }
  s.Touch();
}

}  // namespace pc
