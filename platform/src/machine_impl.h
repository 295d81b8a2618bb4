// The machine's state, shared by the console, graphics and cell-view sources.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "common/numread.h"
#include "platform/machine.h"

namespace pc {

// The console's line editor as a line stream for the number reader.
class ConsoleLines : public num::LineSource {
 public:
  explicit ConsoleLines(Machine& m) : m_(m) {}
  bool NextLine(std::string& line) override;

 private:
  Machine& m_;
};

struct Rect {
  int x1, y1, x2, y2;  // corners included
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

inline Rect Intersect(Rect a, Rect b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The texts drawn on the graphics screen, one entry per character, in drawing order,
// with an index by position so that writing or clearing a cell costs what it covers,
// not what the whole screen holds.
class GlyphStore {
 public:
  void Clear();
  // Remembers `g`, drawn at `stamp` (the machine's drawing clock), replacing a character
  // at the same place and of the same height. A blank (a character without pixels)
  // replaces only a blank: over a character the picture still shows that character.
  // A character may come in after later ones (a console cell drawn late) as long as
  // none of them lies in its box; it still counts as drawn at its stamp.
  void Add(const ImageGlyph& g, bool blank, std::uint64_t stamp);
  // Forgets the characters that `r` covers for the most part.
  void Forget(Rect r);
  // Moves the characters whose middle lies in `area` up by `dy` pixels; those whose
  // middle leaves the area's top are forgotten.
  void ScrollUp(Rect area, int dy);
  // The characters still remembered, in drawing order.
  template <class F>
  void ForEach(F f) const {
    if (inOrder_) {
      for (std::size_t i = 0; i < all_.size(); ++i) {
        if (alive_[i]) f(all_[i]);
      }
      return;
    }
    for (std::uint32_t i : DrawingOrder()) f(all_[i]);
  }
  std::size_t Size() const { return all_.size() - dead_; }
  // The characters whose top left corner lies in `corners`, in no particular order.
  template <class F>
  void ForEachCornerIn(Rect corners, F f) const {
    const int bx1 = std::clamp(corners.x1 >> 3, 0, kBucketCols - 1), bx2 = std::clamp(corners.x2 >> 3, 0, kBucketCols - 1);
    const int by1 = std::clamp(corners.y1 >> 3, 0, kBucketRows - 1), by2 = std::clamp(corners.y2 >> 3, 0, kBucketRows - 1);
    for (int by = by1; by <= by2; ++by) {
      for (int bx = bx1; bx <= bx2; ++bx) {
        for (std::uint32_t e = head_[static_cast<std::size_t>(by) * kBucketCols + bx]; e != 0; e = next_[e - 1]) {
          const ImageGlyph& g = all_[e - 1];
          if (alive_[e - 1] && g.x >= corners.x1 && g.x <= corners.x2 && g.y >= corners.y1 && g.y <= corners.y2) f(g);
        }
      }
    }
  }

 private:
  static constexpr int kBucketCols = kGraphWidth / 8, kBucketRows = kGraphHeight / 8;
  // The forgotten characters are dropped once they outnumber the live ones twice over
  // (and are more than this), so that going through the live ones stays proportional.
  static constexpr std::size_t kCompactFloor = 256;
  static int Bucket(int x, int y);
  void Index(std::uint32_t i);
  void Reindex();  // every bucket anew from the live characters
  void Compact();
  std::vector<std::uint32_t> DrawingOrder() const;  // the live characters by stamp

  std::vector<ImageGlyph> all_;
  std::vector<std::uint64_t> stamp_;
  bool inOrder_ = true;  // all_ is in the order of the stamps
  std::vector<bool> alive_;
  std::vector<bool> blank_;
  std::size_t dead_ = 0;
  // The index: a list of characters per bucket of 8 x 8 pixels, linked through next_
  // (entries are a character's number plus one; 0 ends a list). A list may still hold
  // forgotten characters; they are dropped when a walk along it meets them.
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> head_ = std::vector<std::uint32_t>(static_cast<std::size_t>(kBucketCols) * kBucketRows);
};

struct Machine::Impl {
  Impl(Machine& m, Host& h, MachineOptions o) : host(h), options(o), lines(m), reader(lines) {}

  Host& host;
  MachineOptions options;

  // keyboard
  std::deque<Key> keys;
  std::optional<std::uint8_t> pendingScan;  // second byte of an extended key

  // clock and speaker
  std::uint64_t nowMs = 0;
  int speakerHz = 0;
  std::uint64_t toneStartMs = 0;
  std::vector<Tone> soundLog;

  // display
  VideoMode mode = VideoMode::Text;
  std::uint64_t version = 1;
  void Touch() { ++version; }

  // text screen and console (0-based, corners included)
  std::array<TextCell, kTextCols * kTextRows> text{};
  int winX1 = 0, winY1 = 0, winX2 = kTextCols - 1, winY2 = kTextRows - 1;
  int curX = 0, curY = 0;  // absolute cell of the cursor
  std::uint8_t textFg = 7, textBg = 0;
  std::uint64_t scrolls = 0;  // how often a window has scrolled, for the line editor

  // graphics
  bool graphInitialised = false;
  int graphResult = grOk;
  std::vector<std::uint8_t> fb;  // the picture, kGraphWidth x kGraphHeight from the first InitGraph on
  Rect view{0, 0, kGraphWidth - 1, kGraphHeight - 1};
  bool clip = true;
  int color = 15, bkColor = 0;
  int fillPattern = kSolidFill, fillColor = 15;
  int lineStyle = kSolidLn, lineThickness = kNormWidth;
  unsigned userPattern = 0xFFFF;

  // Texts drawn on the graphics screen, and thick vertical lines.
  GlyphStore glyphs;
  std::uint32_t nextText = 1;
  std::vector<ImageMark> marks;

  // the picture of the text screen, drawn on demand
  mutable std::vector<std::uint8_t> textPicture;
  mutable std::uint64_t textPictureVersion = 0;

  // line input
  ConsoleLines lines;
  num::NumberReader reader;

  // ---- helpers shared by the sources ----
  bool GraphicsShown() const { return mode == VideoMode::Graphics; }
  std::uint8_t& Px(int x, int y) { return fb[static_cast<std::size_t>(y) * kGraphWidth + x]; }
  std::uint8_t Px(int x, int y) const { return fb[static_cast<std::size_t>(y) * kGraphWidth + x]; }
  // Screen area a drawing operation may touch: the viewport when clipping, else the screen.
  Rect ClipRect() const {
    return clip ? view : Rect{0, 0, kGraphWidth - 1, kGraphHeight - 1};
  }
  // Forgets the texts that `r` (screen coordinates) covers for the most part.
  void ForgetGlyphs(Rect r);
  // Remembers a character drawn at (x, y), replacing one drawn at the same place; drawn
  // now unless `stamp` says when.
  void AddGlyph(int x, int y, std::uint8_t ch, std::uint8_t height, std::uint32_t text = 0, bool blank = false,
                std::uint64_t stamp = 0);
  std::uint64_t clock = 1;  // counts the drawings that remember characters
  // Fills a screen rectangle with one colour (console cells, clears).
  void FillRect(Rect r, std::uint8_t c);

  // Console cells on the graphics screen are drawn when something needs them, not when
  // they are written: a run of console output (a panel cleared with blanks, then filled
  // in) costs only the cells that are still there when someone looks, and nothing for
  // those covered first. A cell not drawn yet is drawn before any operation reads or
  // draws over its box (its character keeps the place in the drawing order of the time
  // it was written); Settle draws them all, for whatever looks at the whole picture.
  // Drawn late or never, the pixels and texts are those of drawing every cell at once.
  void DeferCell(int x, int y, std::uint8_t ch);
  void Settle();
  // The cells whose box meets `r`, for an operation confined to `r`.
  void SettleNear(Rect r);
  // For a drawing that paints all of `r` over and forgets the texts and marks it covers
  // for the most part: the cells wholly inside `r` are dropped (drawn, they would be
  // painted over and their characters forgotten, with whatever they cover for the most
  // part, which `r` covers too), those partly in it are drawn.
  void SettleOver(Rect r);
  // For a scroll of `area` (console cells) up by one cell row: the cells not drawn yet
  // move up with it, where that gives what drawing them first would (no text or mark
  // lies on the area's edges in a way that the scroll would treat otherwise). False
  // when they must be drawn first.
  bool ScrollPending(Rect area);
  void DropPending();  // the whole display is replaced: what was not drawn never will be

  // Draws one console cell: its glyph in `fg` on black, and its character remembered
  // as drawn at `stamp`.
  void DrawCell(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint64_t stamp);
  // Goes through the cells not drawn yet in columns c1..c2 and rows r1..r2 of the
  // console (clamped to it): `f(cell, box)` says whether to draw (+1), leave out (-1)
  // or keep (0) the cell.
  template <class F>
  void EachPending(int c1, int c2, int r1, int r2, F f);
  struct PendingCell {
    std::uint64_t stamp = 0;  // when it was written; 0: nothing to draw
    std::uint8_t ch = 0, fg = 0;
  };
  std::array<PendingCell, kTextCols * kTextRows> pending{};
  std::array<std::uint8_t, kTextRows> pendingInRow{};
  int pendingCount = 0;

  void StartGraphicsScreen();
  void BackToText();  // the text screen again, cleared as a mode change clears it
};

}  // namespace pc
