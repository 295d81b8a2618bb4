// The machine's fonts for code page 437, embedded at build time: one byte per glyph
// row, the leftmost pixel in the highest bit.
#pragma once

#include <cstdint>

namespace pc::font {

// The console font: 8 x 16, used for console cells on the graphics screen and for the
// picture of the text screen.
extern const std::uint8_t kConsole[256][16];

// The graphics font: 8 x 8, used by OutTextXY.
extern const std::uint8_t kGraphics[256][8];

}  // namespace pc::font
