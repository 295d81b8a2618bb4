#include "ravost/output/tab_format.h"

#include <algorithm>

#include "common/numfmt.h"

namespace ravost::tab {

std::array<float, kGridRows> Grid() {
  std::array<float, kGridRows> grid{};
  float energy = kTableStart;
  float step = kTableStart;
  for (std::size_t i = 0; i < kGridRows; ++i) {
    grid[i] = energy;
    energy += step;
    if ((i + 1) % kRowsPerPage == 0) step *= kStepFactor;
  }
  return grid;
}

std::string Header(float omega, bool micrometre, bool cutOmega) {
  std::string header = micrometre ? " E/A     R [mkm]   S [MeV/mg/cm^2]  REL(OMEGA="
                                  : " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA=";
  std::string omegaText = num::FormatFixed(omega, 4, 0);
  if (cutOmega) omegaText = num::CutTo(omegaText, 4);
  return header + omegaText + ") [MeV/mg/cm^2]";
}

std::string Row(float energy, float range, float stopping, float rel) {
  std::string row;
  row.reserve(52);  // the four fields at their widths and the blanks between them
  row += num::FormatFixed(energy, 7, 2);
  row += "  ";
  row += num::FormatSci(range, 12);
  row += "  ";
  row += num::FormatSci(stopping, 12);
  row += "     ";
  row += num::FormatSci(rel, 12);
  return row;
}

std::string Title(std::string_view ionName, std::string_view label) {
  std::string title = " ";
  title += ionName;
  title += " in ";
  title += label;
  return title;
}

std::string ElementLabel(float proportion, std::string_view symbol) {
  std::string text = num::CutTo(num::FormatFixed(proportion, 2, 0), 2);
  text += '-';
  text += symbol;
  text += ';';
  return text;
}

std::string MaterialLabel(std::string_view elementParts, bool gaseous) {
  std::string label = num::CutTo(std::string(elementParts), kLabelLength);
  std::erase(label, ' ');
  return num::CutTo(label + (gaseous ? "Gas" : "Solid"), kLabelLength);
}

}  // namespace ravost::tab
