// The screen as character cells, for the terminal presenter and the screen-text dump.
//
// Text mode: the 80 x 25 text screen, cell for cell, code page 437 as Unicode.
//
// Graphics mode: 80 x 30 cells of 8 x 16 pixels.
//  - Texts (console cells and OutTextXY characters, remembered as glyphs) show as
//    characters: a glyph lands in the cell row holding its vertical middle and the
//    column nearest its left edge, in the colour the picture shows under its set pixels
//    on the colour under its clear ones. A glyph whose two colours are the same is
//    invisible and left out. Later glyphs win a cell.
//  - Other cells show their upper and lower 8-pixel halves as block characters by the
//    majority colour of each half. When both halves have the same colour, a minority
//    colour that forms a line shows as a line character (solid, dotted, vertical) and a
//    sparse dot pattern as a light shade, so that thin lines and dotted fills do not
//    vanish.
#include <optional>

#include "machine_impl.h"
#include "platform/cp437.h"
#include "platform/fonts.h"

namespace pc {

namespace {

int ArgMax(const int (&count)[16]) {
  int best = 0;
  for (int c = 1; c < 16; ++c) {
    if (count[c] > count[best]) best = c;
  }
  return best;
}

// How a minority colour `other` lies in a cell whose both halves show one colour: as a
// thin line (when `lines`), a sparse dot pattern (otherwise), or not at all (nullopt).
// `textMask` marks the pixels covered by remembered texts.
std::optional<char32_t> MinorityShape(const Machine::Impl& s, const std::vector<bool>& textMask, int px, int py,
                                      int other, bool lines) {
  // Pixels of texts belong to their own cells: they form no shapes here, and a run
  // passes through them as if they were not there.
  auto isText = [&](int x, int y) { return textMask[static_cast<std::size_t>(y) * kGraphWidth + x]; };
  auto counts = [&](int x, int y) { return s.Px(x, y) == other && !isText(x, y); };
  // Length of the run of `other` through (x, y) along one axis, or -1 when it reaches
  // the screen's border: then it is the edge of an area, not a line. `centreInside`
  // tells whether the run's middle lies in this cell, so that a line crossing a cell
  // border shows in one cell only.
  auto run = [&](int x, int y, int dx, int dy, bool& centreInside) {
    int a = 0, z = 0;
    for (;;) {
      int nx = x + (a - 1) * dx, ny = y + (a - 1) * dy;
      if (nx < 0 || ny < 0) return -1;
      if (!(counts(nx, ny) || isText(nx, ny)) || a < -3) break;
      --a;
    }
    for (;;) {
      int nx = x + (z + 1) * dx, ny = y + (z + 1) * dy;
      if (nx >= kGraphWidth || ny >= kGraphHeight) return -1;
      if (!(counts(nx, ny) || isText(nx, ny)) || z > 3) break;
      ++z;
    }
    int mid = (a + z) / 2;
    int cx = x + mid * dx, cy = y + mid * dy;
    centreInside = cx >= px && cx < px + kConsoleCellWidth && cy >= py && cy < py + kConsoleCellHeight;
    return z - a + 1;
  };
  constexpr int kThin = 3;  // a line is at most this thick (thick lines are 3 pixels)
  int rowCount[kConsoleCellHeight] = {}, colCount[kConsoleCellWidth] = {};
  int total = 0, rowsUsed = 0, colsUsed = 0, touching = 0;
  for (int r = 0; r < kConsoleCellHeight; ++r) {
    for (int c = 0; c < kConsoleCellWidth; ++c) {
      if (!counts(px + c, py + r)) continue;
      ++rowCount[r], ++colCount[c], ++total;
      touching += (c > 0 && counts(px + c - 1, py + r)) + (r > 0 && counts(px + c, py + r - 1));
    }
    rowsUsed += rowCount[r] > 0;
  }
  for (int n : colCount) colsUsed += n > 0;
  int bestRow = 0, bestCol = 0;
  for (int r = 1; r < kConsoleCellHeight; ++r) {
    if (rowCount[r] > rowCount[bestRow]) bestRow = r;
  }
  for (int c = 1; c < kConsoleCellWidth; ++c) {
    if (colCount[c] > colCount[bestCol]) bestCol = c;
  }
  // A vertical line: most pixels of its column belong to thin horizontal runs.
  int thinRows = 0;
  for (int r = 0; r < kConsoleCellHeight; ++r) {
    bool inside = false;
    if (!counts(px + bestCol, py + r)) continue;
    int len = run(px + bestCol, py + r, 1, 0, inside);
    if (len > 0 && len <= kThin && inside) ++thinRows;
  }
  // A horizontal line: its pixels belong to thin vertical runs; dotted when it has gaps.
  int thinCols = 0;
  for (int c = 0; c < kConsoleCellWidth; ++c) {
    bool inside = false;
    if (!counts(px + c, py + bestRow)) continue;
    int len = run(px + c, py + bestRow, 0, 1, inside);
    if (len > 0 && len <= kThin && inside) ++thinCols;
  }
  // Dotted when the line has gaps here or just beside the cell.
  int pieces = 0;
  for (int x = std::max(px - 4, 0); x < std::min(px + kConsoleCellWidth + 4, kGraphWidth); ++x) {
    if (counts(x, py + bestRow) && (x == 0 || x == px - 4 || !counts(x - 1, py + bestRow))) ++pieces;
  }
  const bool vertical = thinRows >= 6;
  // Does the colour go on just beside the cell (a fill wider than the cell)?
  auto besideCell = [&](int x1, int x2) {
    for (int x = std::max(x1, 0); x <= std::min(x2, kGraphWidth - 1); ++x) {
      for (int r = 0; r < kConsoleCellHeight; ++r) {
        if (counts(x, py + r)) return true;
      }
    }
    return false;
  };
  const bool goesLeft = besideCell(px - 3, px - 1), goesRight = besideCell(px + kConsoleCellWidth, px + kConsoleCellWidth + 2);
  int minCol = kConsoleCellWidth, maxCol = -1;
  for (int c = 0; c < kConsoleCellWidth; ++c) {
    if (colCount[c]) minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
  }
  // How much of the cell's width the colour covers, counting a fill that goes on beside it.
  const int extent = (goesRight ? kConsoleCellWidth - 1 : maxCol) - (goesLeft ? 0 : minCol) + 1;
  // A dotted vertical line (such as a narrow dotted fill): single pixels with gaps, thin
  // across, with nothing of the colour beside the cell.
  bool columnGaps = false;
  for (int r = 1; r < kConsoleCellHeight; ++r) columnGaps |= counts(px + bestCol, py + r - 1) && !counts(px + bestCol, py + r);
  const bool dottedVertical =
      !vertical && thinRows >= 4 && columnGaps && colsUsed <= 2 && !goesLeft && !goesRight;
  // At least three pixels of the row, or the two pixels of a line's end: single dots
  // side by side are a pattern, not a line.
  bool pair = false;
  for (int c = 1; c < kConsoleCellWidth; ++c) pair |= counts(px + c - 1, py + bestRow) && counts(px + c, py + bestRow);
  const bool horizontal = (rowCount[bestRow] >= 3 || (rowCount[bestRow] == 2 && pair)) && thinCols >= 2;
  if (lines) {
    if (vertical && horizontal) return U'┼';
    if (vertical) return U'│';
    if (dottedVertical) return U'┆';
    if (horizontal) return pieces > 1 ? U'┄' : U'─';
    return std::nullopt;
  }
  // A sparse pattern of single dots spread over the cell.
  if (total >= 4 && rowsUsed >= 4 && 4 * touching <= total && extent >= 4) {
    return U'░';
  }
  return std::nullopt;
}

Cell BlockCell(const Machine::Impl& s, const std::vector<bool>& textMask, int col, int row) {
  const int px = col * kConsoleCellWidth, py = row * kConsoleCellHeight;
  int upper[16] = {}, lower[16] = {};
  for (int r = 0; r < kConsoleCellHeight; ++r) {
    int(&half)[16] = r < kConsoleCellHeight / 2 ? upper : lower;
    for (int c = 0; c < kConsoleCellWidth; ++c) ++half[s.Px(px + c, py + r)];
  }
  const int u = ArgMax(upper), l = ArgMax(lower);
  auto n8 = [](int c) { return static_cast<std::uint8_t>(c); };
  if (u != l) {
    if (u == 0) return {U'▄', n8(l), 0};
    return {U'▀', n8(u), n8(l)};
  }
  const int b = u;
  // The other colours, most frequent first: the first that forms a line shows, else the
  // first that forms a dot pattern.
  for (bool lines : {true, false}) {
    int count[16];
    for (int c = 0; c < 16; ++c) count[c] = c == b ? 0 : upper[c] + lower[c];
    for (int tries = 0; tries < 3; ++tries) {
      int other = ArgMax(count);
      if (count[other] == 0) break;
      if (auto shape = MinorityShape(s, textMask, px, py, other, lines)) return {*shape, n8(other), n8(b)};
      count[other] = 0;
    }
  }
  return b == 0 ? Cell{U' ', 7, 0} : Cell{U'█', n8(b), n8(b)};
}

}  // namespace

CellGrid Machine::Cells() const {
  const auto& s = *impl_;
  CellGrid grid;
  grid.cols = kTextCols;
  if (!s.GraphicsShown()) {
    grid.rows = kTextRows;
    grid.cells.reserve(kTextCols * kTextRows);
    for (const TextCell& t : s.text) grid.cells.push_back({kCp437ToUnicode[t.ch], t.fg, t.bg});
    return grid;
  }
  grid.rows = kCellRowsGraphics;
  grid.cells.resize(static_cast<std::size_t>(kTextCols) * kCellRowsGraphics);
  std::vector<bool> textMask(static_cast<std::size_t>(kGraphWidth) * kGraphHeight, false);
  for (const ImageGlyph& g : s.glyphs) {
    for (int y = std::max(g.y, 0); y < std::min(g.y + g.height, kGraphHeight); ++y) {
      for (int x = std::max(g.x, 0); x < std::min(g.x + 8, kGraphWidth); ++x) textMask[static_cast<std::size_t>(y) * kGraphWidth + x] = true;
    }
  }
  for (int row = 0; row < kCellRowsGraphics; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      grid.cells[static_cast<std::size_t>(row) * kTextCols + col] = BlockCell(s, textMask, col, row);
    }
  }
  for (const ImageGlyph& g : s.glyphs) {
    const int col = (g.x + 4) / 8;
    const int row = (2 * g.y + g.height - 1) / (2 * kConsoleCellHeight);
    if (g.x < 0 || g.y < 0 || col >= kTextCols || row >= kCellRowsGraphics) continue;
    const std::uint8_t* rows = g.height == 16 ? font::kConsole[g.ch] : font::kGraphics[g.ch];
    int on[16] = {}, off[16] = {};
    for (int r = 0; r < g.height && g.y + r < kGraphHeight; ++r) {
      for (int c = 0; c < 8 && g.x + c < kGraphWidth; ++c) {
        ++((rows[r] & (0x80 >> c)) ? on : off)[s.Px(g.x + c, g.y + r)];
      }
    }
    const int fg = ArgMax(on), bg = ArgMax(off);
    if (on[fg] == 0 || fg == bg) continue;  // nothing of it can be seen
    grid.cells[static_cast<std::size_t>(row) * kTextCols + col] =
        Cell{kCp437ToUnicode[g.ch], static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)};
  }
  return grid;
}

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string CellGrid::ToText() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(rows) * (cols * 3 + 1));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      char32_t ch = at(c, r).ch;
      AppendUtf8(out, ch == 0 ? U' ' : ch);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace pc
