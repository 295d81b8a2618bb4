// The screen as character cells, for the terminal presenter and the screen-text dump.
//
// Text mode: the 80 x 25 text screen, cell for cell, code page 437 as Unicode.
//
// Graphics mode: 80 x 30 cells of 8 x 16 pixels.
//  - Texts (console cells and OutTextXY characters, remembered as glyphs) show as
//    characters: a glyph lands in the cell row holding its vertical middle and the
//    column nearest its left edge, in the colour the picture shows under its set pixels
//    on the colour under its clear ones; a blank shows as a space in the colour under
//    it (on a filled bar, the bar's). A glyph whose two colours are the same is
//    invisible and left out. Every number and word stays readable: the characters of
//    one text stay together, and a text keeps a blank between itself and the texts
//    before it in its row, moving along the row (or to a neighbouring row) where it
//    would run into one (PlaceTexts). Of texts on filled bars in one row, one on a bar
//    colour of its own is the highlight and is shown in reverse video as well.
//  - Thick vertical lines (marks) show as a heavy line in their colour, against what
//    is under them, however thin the bar they are drawn in.
//  - Other cells show their upper and lower 8-pixel halves as block characters by the
//    majority colour of each half; a cell that one vertical edge divides (the end of a
//    bar) shows as a left block of that many eighths, so that bar widths keep their
//    ratios. When both halves have the same colour, a minority colour that forms a line
//    shows as a line character (solid, dotted, vertical) and a sparse dot pattern as a
//    light shade, so that thin lines and dotted fills do not vanish.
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

// A cell split by one vertical edge: the columns left of it in one colour, the others
// in another (the end of a bar), as a left block of so many eighths.
std::optional<Cell> EdgeCell(const Machine::Impl& s, int px, int py) {
  int colour[kConsoleCellWidth];
  for (int c = 0; c < kConsoleCellWidth; ++c) {
    int count[16] = {};
    for (int r = 0; r < kConsoleCellHeight; ++r) ++count[s.Px(px + c, py + r)];
    colour[c] = ArgMax(count);
    if (count[colour[c]] < kConsoleCellHeight) return std::nullopt;  // not one colour down the column
  }
  int edge = 1;
  while (edge < kConsoleCellWidth && colour[edge] == colour[0]) ++edge;
  if (edge == kConsoleCellWidth) return std::nullopt;
  for (int c = edge; c < kConsoleCellWidth; ++c) {
    if (colour[c] != colour[edge]) return std::nullopt;
  }
  // A line of one or two pixels at the cell's border is a line, not the end of a bar.
  if (edge <= 2 && px > 0 && s.Px(px - 1, py + kConsoleCellHeight / 2) != colour[0]) return std::nullopt;
  if (edge >= kConsoleCellWidth - 2 && px + kConsoleCellWidth < kGraphWidth &&
      s.Px(px + kConsoleCellWidth, py + kConsoleCellHeight / 2) != colour[edge]) {
    return std::nullopt;
  }
  static constexpr char32_t kLeftEighths[] = {U' ', U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉'};
  return Cell{kLeftEighths[edge], static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[edge])};
}

Cell BlockCell(const Machine::Impl& s, const std::vector<bool>& textMask, int col, int row) {
  const int px = col * kConsoleCellWidth, py = row * kConsoleCellHeight;
  int upper[16] = {}, lower[16] = {};
  for (int r = 0; r < kConsoleCellHeight; ++r) {
    int(&half)[16] = r < kConsoleCellHeight / 2 ? upper : lower;
    for (int c = 0; c < kConsoleCellWidth; ++c) ++half[s.Px(px + c, py + r)];
  }
  if (auto edge = EdgeCell(s, px, py)) return *edge;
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

bool IsBlockShape(char32_t c) {
  return (c >= U'▀' && c <= U'▐') || (c >= U'░' && c <= U'▓');  // blocks, eighths, shades
}

// One text as the cell view shows it: the characters of one OutTextXY (or a run of
// console cells) side by side, and the cell where its first character belongs.
struct TextRun {
  int row = 0, col = 0;
  int x = 0, y = 0, height = 8;  // where its first character was drawn
  std::vector<Cell> cells;
  std::size_t order = 0;  // drawing order of its first character
  bool onBlack = true;    // drawn on black (not on a filled bar)
  bool singles = false;   // drawn one character at a time
  bool word = false;      // holds a letter, digit or sign (not only frames and blanks)
};

// The visible characters grouped into texts.
std::vector<TextRun> TextRuns(const Machine::Impl& s) {
  struct Seen {
    ImageGlyph g;
    Cell cell;
    bool blank;
    std::size_t order;
  };
  std::vector<Seen> seen;
  seen.reserve(s.glyphs.Size());
  std::size_t order = 0;
  s.glyphs.ForEach([&](const ImageGlyph& g) {
    ++order;
    const int col = (g.x + 4) / 8;
    const int row = (2 * g.y + g.height - 1) / (2 * kConsoleCellHeight);
    if (g.x < 0 || g.y < 0 || col >= kTextCols || row >= kCellRowsGraphics) return;
    const std::uint8_t* rows = g.height == 16 ? font::kConsole[g.ch] : font::kGraphics[g.ch];
    int on[16] = {}, off[16] = {};
    for (int r = 0; r < g.height && g.y + r < kGraphHeight; ++r) {
      for (int c = 0; c < 8 && g.x + c < kGraphWidth; ++c) {
        ++((rows[r] & (0x80 >> c)) ? on : off)[s.Px(g.x + c, g.y + r)];
      }
    }
    const int fg = ArgMax(on), bg = ArgMax(off);
    int total = 0;
    for (int n : off) total += n;
    if (on[fg] == 0) {
      // A blank: a space in the colour under it, the bar's where a bar covers a third
      // of it or more (the last blank of a text may stick out of its bar), black where
      // the box is black.
      int filled = 1;
      for (int c = 2; c < 16; ++c) {
        if (off[c] > off[filled]) filled = c;
      }
      if (3 * off[filled] >= total) {
        seen.push_back({g, Cell{U' ', 7, static_cast<std::uint8_t>(filled)}, true, order});
      } else if (10 * off[0] >= 9 * total) {
        seen.push_back({g, Cell{U' ', 7, 0}, true, order});
      }
      return;
    }
    if (fg == bg) return;  // nothing of it can be seen
    seen.push_back({g, Cell{kCp437ToUnicode[g.ch], static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)},
                    false, order});
  });
  std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
    if (a.g.height != b.g.height) return a.g.height < b.g.height;
    if (a.g.text != b.g.text) return a.g.text < b.g.text;
    if (a.g.y != b.g.y) return a.g.y < b.g.y;
    return a.g.x < b.g.x;
  });
  std::vector<TextRun> runs;
  auto finish = [&](TextRun& run, std::vector<const Seen*>& members) {
    // Blanks on black at either end are no part of the text.
    std::size_t first = 0, last = members.size();
    while (first < last && members[first]->blank && members[first]->cell.bg == 0) ++first;
    while (last > first && members[last - 1]->blank && members[last - 1]->cell.bg == 0) --last;
    if (first < last) {
      const ImageGlyph& g = members[first]->g;
      run.col = (g.x + 4) / 8;
      run.row = (2 * g.y + g.height - 1) / (2 * kConsoleCellHeight);
      run.x = g.x, run.y = g.y, run.height = g.height;
      run.singles = last - first == 1 && g.height == 8;
      run.order = members[first]->order;
      run.onBlack = true;
      for (std::size_t i = first; i < last; ++i) {
        run.cells.push_back(members[i]->cell);
        run.order = std::min(run.order, members[i]->order);
        if (!members[i]->blank) run.onBlack = run.onBlack && members[i]->cell.bg == 0;
        const char32_t ch = members[i]->cell.ch;
        if (ch > U' ' && ch < 0x2500) run.word = true;  // below the box-drawing and block range
      }
      runs.push_back(std::move(run));
    }
    run = TextRun{};
    members.clear();
  };
  TextRun run;
  std::vector<const Seen*> members;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& c = seen[i];
    if (!members.empty()) {
      const ImageGlyph& p = members.back()->g;
      const bool same = p.height == c.g.height && p.text == c.g.text && p.y == c.g.y && c.g.x == p.x + 8;
      if (!same) finish(run, members);
    }
    members.push_back(&c);
  }
  if (!members.empty()) finish(run, members);
  // Characters drawn one at a time side by side at the font's pitch (a row of digits)
  // are one text.
  std::sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
    if (a.height != b.height) return a.height < b.height;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });
  std::vector<TextRun> merged;
  for (TextRun& r : runs) {
    if (!merged.empty()) {
      TextRun& p = merged.back();
      if (p.singles && r.singles && p.height == r.height && p.y == r.y &&
          r.x == p.x + 8 * static_cast<int>(p.cells.size()) && p.cells.back().bg == r.cells.front().bg) {
        p.cells.insert(p.cells.end(), r.cells.begin(), r.cells.end());
        p.order = std::min(p.order, r.order);
        p.word = p.word || r.word;
        p.onBlack = p.onBlack && r.onBlack;
        continue;
      }
    }
    merged.push_back(std::move(r));
  }
  // Placed row by row, left to right: of two texts that would run together, the one
  // further right moves.
  std::sort(merged.begin(), merged.end(), [](const TextRun& a, const TextRun& b) {
    if (a.row != b.row) return a.row < b.row;
    if (a.col != b.col) return a.col < b.col;
    return a.order < b.order;
  });
  return merged;
}

// Texts on filled bars in one row, all on one colour but one: that one is the
// highlight, shown in reverse video as well.
void MarkHighlights(std::vector<TextRun>& runs) {
  std::vector<std::vector<TextRun*>> byRow(kCellRowsGraphics);
  for (TextRun& r : runs) {
    if (!r.onBlack && r.row >= 0 && r.row < kCellRowsGraphics) byRow[static_cast<std::size_t>(r.row)].push_back(&r);
  }
  for (auto& row : byRow) {
    if (row.size() < 3) continue;
    int count[16] = {};
    for (TextRun* r : row) ++count[r->cells.front().bg & 15];
    const int common = ArgMax(count);
    if (count[common] != static_cast<int>(row.size()) - 1) continue;
    for (TextRun* r : row) {
      if ((r->cells.front().bg & 15) == common) continue;
      for (Cell& c : r->cells) c.reverse = true;
    }
  }
}

// Puts the texts into the grid, row by row from the left. A text keeps at least one blank
// between itself and the texts already placed in its row: where its own place would
// run into one, it moves to the nearest free place in its row (or, failing that, a
// neighbouring row). A word drawn on black right beside a bar moves off the bar by a
// cell when that cell is free. Texts that find no free place overwrite, later on top.
void PlaceTexts(CellGrid& grid, const std::vector<TextRun>& runs) {
  std::vector<bool> taken(grid.cells.size(), false);
  const std::vector<Cell> blocks = grid.cells;
  auto index = [&](int col, int row) { return static_cast<std::size_t>(row) * kTextCols + col; };
  auto beside = [&](int col, int row) {
    if (col < 0 || col >= kTextCols) return false;
    const char32_t c = blocks[index(col, row)].ch;
    return IsBlockShape(c) || c == U'│' || c == U'┆' || c == U'┃';  // a bar, however thin
  };
  constexpr int kMaxShift = 16, kRowCost = 10;
  // Console text sits on the cells already and stays there, as do frames and other
  // texts without a letter or digit (under the words).
  auto fixed = [](const TextRun& run) { return !run.word || run.height == kConsoleCellHeight; };
  for (bool words : {false, true}) {
    for (const TextRun& run : runs) {
      if (!fixed(run) || run.word != words) continue;
      for (std::size_t i = 0; i < run.cells.size(); ++i) {
        const int col = run.col + static_cast<int>(i);
        if (col >= 0 && col < kTextCols && run.row >= 0 && run.row < kCellRowsGraphics) {
          grid.cells[index(col, run.row)] = run.cells[i];
          if (words) taken[index(col, run.row)] = true;
        }
      }
    }
  }
  for (const TextRun& run : runs) {
    if (fixed(run)) continue;
    const int n = static_cast<int>(run.cells.size());
    const bool word = run.onBlack && n >= 3;
    double best = 1e9;
    int bestCol = run.col, bestRow = run.row;
    for (int dr : {0, -1, 1}) {
      const int row = run.row + dr;
      if (row < 0 || row >= kCellRowsGraphics) continue;
      for (int dc = -kMaxShift; dc <= kMaxShift; ++dc) {
        const int col = run.col + dc;
        if (col < 0 || col + n > kTextCols) continue;
        bool free = true;
        for (int c = std::max(col - 1, 0); free && c <= std::min(col + n, kTextCols - 1); ++c) free = !taken[index(c, row)];
        if (!free) continue;
        double cost = std::abs(dc) + kRowCost * std::abs(dr);
        if (word) {
          cost += 1.5 * (beside(col - 1, row) + beside(col + n, row));
          // Moving onto a bar hides it.
          for (int c = col; c < col + n; ++c) {
            if ((c < run.col || c >= run.col + n || dr != 0) && beside(c, row)) cost += 2;
          }
        }
        if (cost < best) best = cost, bestCol = col, bestRow = row;
      }
    }
    for (int i = 0; i < n; ++i) {
      const int col = bestCol + i;
      if (col < 0 || col >= kTextCols || bestRow < 0 || bestRow >= kCellRowsGraphics) continue;
      grid.cells[index(col, bestRow)] = run.cells[static_cast<std::size_t>(i)];
      taken[index(col, bestRow)] = true;
    }
  }
}

// Thick vertical lines (marks) as heavy line characters in their colour, made visible
// against what is under them.
void PlaceMarks(CellGrid& grid, const std::vector<ImageMark>& marks) {
  for (const ImageMark& k : marks) {
    const int col = k.x / kConsoleCellWidth;
    if (k.x < 0 || col >= kTextCols) continue;
    const int mid = (k.y1 + k.y2) / 2;
    for (int row = std::max(k.y1, 0) / kConsoleCellHeight; row <= std::min(k.y2, kGraphHeight - 1) / kConsoleCellHeight; ++row) {
      const int top = row * kConsoleCellHeight, bottom = top + kConsoleCellHeight - 1;
      const int covered = std::min(bottom, k.y2) - std::max(top, k.y1) + 1;
      if (2 * covered < kConsoleCellHeight && mid / kConsoleCellHeight != row) continue;
      Cell& c = grid.cells[static_cast<std::size_t>(row) * kTextCols + col];
      std::uint8_t bg = c.ch == U' ' ? c.bg : (c.ch == U'█' ? c.fg : c.bg);
      std::uint8_t fg = k.color;
      if (fg == bg) fg = bg == 0 ? 15 : 0;
      c = Cell{U'┃', fg, bg};
    }
  }
}

}  // namespace

CellGrid Machine::Cells() const {
  impl_->Settle();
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
  s.glyphs.ForEach([&](const ImageGlyph& g) {
    const std::uint8_t* rows = g.height == 16 ? font::kConsole[g.ch] : font::kGraphics[g.ch];
    bool blank = true;
    for (int r = 0; r < g.height; ++r) blank = blank && rows[r] == 0;
    if (blank) return;
    for (int y = std::max(g.y, 0); y < std::min(g.y + g.height, kGraphHeight); ++y) {
      for (int x = std::max(g.x, 0); x < std::min(g.x + 8, kGraphWidth); ++x) textMask[static_cast<std::size_t>(y) * kGraphWidth + x] = true;
    }
  });
  for (int row = 0; row < kCellRowsGraphics; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      grid.cells[static_cast<std::size_t>(row) * kTextCols + col] = BlockCell(s, textMask, col, row);
    }
  }
  PlaceMarks(grid, s.marks);
  std::vector<TextRun> runs = TextRuns(s);
  MarkHighlights(runs);
  PlaceTexts(grid, runs);
  return grid;
}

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
