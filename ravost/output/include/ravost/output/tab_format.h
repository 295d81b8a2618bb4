// The interactive program's range-table file (.tab), shared by its pager and file
// writer and by the command line, so both write the same bytes:
//   line 1   " " ion name " in " material label
//   line 2   the header (65 characters in micrometres, 69 in mg/cm^2)
//   3..50    48 rows of 52 characters: E/A (fixed 7.2), R, S, REL (scientific, width 12)
// every line ended by carriage return and line feed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ravost::tab {

constexpr float kTableStart = 0.25f;    // MeV/u, first E/A of the grid and its first step
constexpr float kTableLimit = 1200.0f;  // MeV/u, a page starts only at or below this
constexpr int kRowsPerPage = 12;
constexpr float kStepFactor = 8.0f;     // the step grows by this after each page
constexpr std::size_t kGridRows = 48;
constexpr std::size_t kLabelLength = 33;  // labels and the ion name

// The 48 energies per nucleon of the grid, summed in single precision as the pager
// does: 0.25, 0.5, ... 3, 3.25, 5.25, ... 1627.25.
std::array<float, kGridRows> Grid();

// The header; `cutOmega` cuts the omega text to 4 characters (the file does).
std::string Header(float omega, bool micrometre, bool cutOmega);
// One 52-character row for E/A `energy` (MeV/u).
std::string Row(float energy, float range, float stopping, float rel);
// Line 1: " " ion name " in " label.
std::string Title(std::string_view ionName, std::string_view label);

// One element's part of a material label: the proportion rounded to a whole number,
// cut to 2 characters, "-", the symbol, ";" (" 2-H;"; the blanks are removed with the
// whole label).
std::string ElementLabel(float proportion, std::string_view symbol);
// The label from the element parts: joined and cut to 33 characters, blanks removed,
// "Gas" or "Solid" added, cut to 33 again.
std::string MaterialLabel(std::string_view elementParts, bool gaseous);

}  // namespace ravost::tab
