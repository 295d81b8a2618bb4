// The machine's screen as presenters see it: one read-only view of pixels, palette and
// text cells. Every presenter (headless dumps, terminal, window) draws from this.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

constexpr int kGraphWidth = 640;   // pixels, GetMaxX() + 1
constexpr int kGraphHeight = 480;  // pixels, GetMaxY() + 1
constexpr int kTextCols = 80;
constexpr int kTextRows = 25;
constexpr int kConsoleCellWidth = 8;    // pixels of one console cell
constexpr int kConsoleCellHeight = 16;  // on the graphics screen and in the text-mode picture
constexpr int kCellRowsGraphics = 30;   // kGraphHeight / kConsoleCellHeight

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The 16 colours of the standard VGA palette, indexed by palette number.
const std::array<Rgb, 16>& VgaPalette();

enum class VideoMode { Text, Graphics };

// One character cell of the 80 x 25 text screen: a code page 437 byte and its colours.
struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const TextCell&) const = default;
};

// One cell of the cell view (text mode 80 x 25, graphics 80 x 30): a Unicode character
// with foreground and background palette numbers.
struct Cell {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool reverse = false;  // a highlight: also in reverse video where colours are not seen
  bool operator==(const Cell&) const = default;
};

struct CellGrid {
  int cols = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row-major
  const Cell& at(int col, int row) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
  // The cells as UTF-8 text, one line per row ended by '\n', trailing blanks kept.
  std::string ToText() const;
};

// Read-only view of the screen.
class ScreenView {
 public:
  virtual ~ScreenView() = default;

  virtual VideoMode Mode() const = 0;

  // The picture as palette numbers, row-major. In graphics mode the 640 x 480
  // framebuffer; in text mode the 80 x 25 text screen drawn with the console font
  // (640 x 400). Valid until the machine runs again.
  virtual int PixelWidth() const = 0;
  virtual int PixelHeight() const = 0;
  virtual const std::uint8_t* Pixels() const = 0;
  virtual const std::array<Rgb, 16>& Palette() const = 0;

  // The text screen (meaningful in text mode; 0-based column and row).
  virtual const TextCell& TextAt(int col, int row) const = 0;
  // Text cursor position on the screen, 0-based, for presenters that show a cursor.
  virtual int CursorCol() const = 0;
  virtual int CursorRow() const = 0;

  // The screen as character cells (see cells.cpp for the rules).
  virtual CellGrid Cells() const = 0;

  // Grows on every change of the picture, so presenters redraw only when needed.
  virtual std::uint64_t Version() const = 0;
};

}  // namespace pc
