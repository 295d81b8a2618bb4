// Chemical formulas: "H2O", "CH1.5", "Ca(OH)2", "(C2H4)", "CuSO4·5H2O" or "CuSO4.5H2O",
// "CD2" (D and T for deuterium and tritium), "[6]LiF", "[13]C" (isotopes by mass number).
// Symbols are case-sensitive as chemistry writes them ("Co" cobalt, "CO" carbon monoxide).
// Counts may be decimal; a leading count multiplies its part ("CuSO4·5H2O"), but a formula
// of one part is refused with one ("6LiF": the isotope is "[6]LiF"); brackets ( ) and
// [ ] nest ("K4[Fe(CN)6]"). With ".", a number on both sides is a decimal count unless
// water follows ("CuSO4.5H2O" is a hydrate, "CH1.5" a count): write "·" to be sure.
//
//   for (const FormulaElement& e : ParseFormula("[6]LiF"))   // Li-6 (6.01512 u), F (18.998 u)
//     use(e.z, e.massNumber, e.atoms, e.atomicMass);
//   MolarMass(ParseFormula("H2O"));                          // 18.015 g/mol
#pragma once

#include <string_view>
#include <vector>

namespace ravost::matter {

struct FormulaElement {
  int z = 0;
  int massNumber = 0;     // 0: the natural element; else the isotope ("[6]Li", D = 2, T = 3)
  double atoms = 0;       // atoms per formula unit
  double atomicMass = 0;  // u: the standard atomic weight, or the isotope's AME2020 mass
};

// The elements in order of first appearance, each once (counts summed). Throws
// ravost::Error naming the token and its position: unknown element "Xx" at position 3 of
// "C2Xx4".
std::vector<FormulaElement> ParseFormula(std::string_view formula);

// Mass of one formula unit, g/mol (the sum of atoms times atomic mass).
double MolarMass(const std::vector<FormulaElement>& elements);

}  // namespace ravost::matter
