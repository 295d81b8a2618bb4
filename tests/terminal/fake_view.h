// A screen that tests fill by hand: a cell grid of any size, a version that grows on
// every change, a text cursor.
#pragma once

#include <string>

#include "platform/screen.h"

namespace termtest {

// The standard VGA colours, so the fake needs nothing of the machine.
inline const std::array<pc::Rgb, 16>& TestPalette() {
  static const std::array<pc::Rgb, 16> palette = {{
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  }};
  return palette;
}

class FakeView : public pc::ScreenView {
 public:
  FakeView(int cols, int rows, pc::VideoMode mode = pc::VideoMode::Graphics) : mode_(mode) {
    grid_.cols = cols;
    grid_.rows = rows;
    grid_.cells.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), pc::Cell{});
  }

  // Writes UTF-8 text from (col, row) in the given colours.
  void Put(int col, int row, const std::u32string& text, std::uint8_t fg, std::uint8_t bg = 0) {
    for (char32_t c : text) {
      if (col >= grid_.cols) break;
      grid_.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid_.cols) + static_cast<std::size_t>(col)] =
          pc::Cell{c, fg, bg};
      ++col;
    }
    ++version_;
  }
  void SetCursor(int col, int row) { cursorCol_ = col, cursorRow_ = row; }
  void SetMode(pc::VideoMode mode) { mode_ = mode, ++version_; }

  pc::VideoMode Mode() const override { return mode_; }
  int PixelWidth() const override { return 0; }
  int PixelHeight() const override { return 0; }
  const std::uint8_t* Pixels() const override { return nullptr; }
  const std::array<pc::Rgb, 16>& Palette() const override { return TestPalette(); }
  const pc::TextCell& TextAt(int, int) const override { return text_; }
  int CursorCol() const override { return cursorCol_; }
  int CursorRow() const override { return cursorRow_; }
  pc::CellGrid Cells() const override { return grid_; }
  std::uint64_t Version() const override { return version_; }

 private:
  pc::VideoMode mode_;
  pc::CellGrid grid_;
  pc::TextCell text_;
  int cursorCol_ = 0;
  int cursorRow_ = 0;
  std::uint64_t version_ = 1;
};

// The picture both the pseudo-terminal tests and the probe draw: 30 x 8 cells.
inline void DrawSample(FakeView& view) {
  view.Put(0, 0, U"Hello, terminal", 15, 1);
  view.Put(0, 1, U"┌──┐ µ±° é", 14, 0);
  view.Put(0, 2, U"▀▄█", 12, 2);
  view.Put(4, 2, U"─│┄", 10, 0);
  view.Put(0, 5, U" Travers ", 0, 7);
  view.Put(29, 7, U"Z", 11, 0);
}
constexpr int kSampleCols = 30;
constexpr int kSampleRows = 8;

}  // namespace termtest
