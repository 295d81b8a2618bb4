// How the 16 palette colours reach a terminal. The best the terminal offers wins:
// direct RGB colour, then redefinable colour slots set to the palette's exact RGB,
// then the terminal's own 16 colours, 8 colours with bold for the bright half, and
// finally no colour at all (bold and reverse video keep highlights visible).
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.h"

namespace pc::term {

enum class ColourModel { Mono, Eight, Sixteen, Redefined, Direct };

// What the terminal description says about colour.
struct TerminalColours {
  int colors = 0;              // number of colours (0: none)
  int pairs = 0;               // number of colour pairs
  bool canChange = false;      // colour slots can be set to an RGB value
  bool canRestore = false;     // and set back to the terminal's own afterwards
  bool direct = false;         // colour numbers are 0xRRGGBB values
};

struct ColourPlan {
  ColourModel model = ColourModel::Mono;
  // Terminal colour number for each palette number (unused in Mono).
  std::array<int, 16> colour{};
  // Redefined: the slots to set, each to the RGB of its palette colour.
  int firstSlot = 0;
};

ColourPlan PlanColours(const TerminalColours& terminal, const std::array<Rgb, 16>& palette);

// The terminal's (ANSI) number of a palette colour: the palette counts blue as 1 and
// red as 4, ANSI the other way round.
constexpr int AnsiColour(int palette) {
  return (palette & 8) | ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2);
}

// Style of one cell: colour numbers (-1: the terminal's default) and attributes.
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// `highlight`: the cell belongs to a highlight, shown in reverse video as well (on a
// terminal without colours: inverted against the cells around it).
CellStyle StyleFor(const ColourPlan& plan, std::uint8_t fg, std::uint8_t bg, bool highlight = false);

// ncurses' scale for colour components (0..1000), rounded up so that terminals that
// scale back by truncating get the exact component.
constexpr int ToCursesLevel(std::uint8_t component) { return (component * 1000 + 254) / 255; }

}  // namespace pc::term
