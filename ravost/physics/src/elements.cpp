// Element symbols and mean excitation energies.
#include <cmath>

#include "ravost/physics/element_table.h"
#include "ravost/physics/elements.h"

namespace ravost::physics {

namespace {

constexpr OneBased<std::string_view, kSymbolCount> kSymbols{{
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne",  //   1..10
    "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar", "K ", "Ca",  //  11..20
    "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",  //  21..30
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr",  //  31..40
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",  //  41..50
    "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",  //  51..60
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",  //  61..70
    "Lu", "Hf", "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg",  //  71..80
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",  //  81..90
    "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm",  //  91..100
    "Md", "No", "Lr", "El", "XX",                                // 101..105
}};

// eV, solid state, Z = 1..92; 93..100 stay 0.
constexpr OneBased<float, kIValueCount> kSolidI{{
    17.1f,  45.1f,  47.0f,  63.0f,  75.0f,  66.2f,  83.8f,  105.5f, 126.9f, 151.0f,  //  1
    141.0f, 149.0f, 162.0f, 159.0f, 168.9f, 179.2f, 187.2f, 200.0f, 189.4f, 195.0f,  // 11
    215.0f, 228.0f, 237.0f, 257.0f, 361.1f, 368.7f, 304.0f, 314.0f, 330.0f, 323.0f,  // 21
    335.4f, 323.0f, 354.7f, 343.4f, 339.3f, 347.0f, 349.7f, 353.3f, 365.0f, 382.0f,  // 31
    391.3f, 393.0f, 491.1f, 492.7f, 446.2f, 456.0f, 470.0f, 466.0f, 479.0f, 511.8f,  // 41
    491.9f, 491.3f, 452.4f, 459.0f, 484.8f, 485.5f, 493.8f, 512.7f, 520.2f, 540.0f,  // 51
    537.0f, 545.9f, 547.5f, 567.0f, 577.2f, 578.0f, 612.2f, 583.3f, 629.2f, 717.5f,  // 61
    655.1f, 662.9f, 682.0f, 695.0f, 713.6f, 764.8f, 743.7f, 760.0f, 770.0f, 768.4f,  // 71
    764.8f, 761.0f, 762.9f, 765.1f, 761.7f, 733.1f, 762.3f, 760.1f, 767.9f, 776.4f,  // 81
    807.0f, 808.0f,                                                                  // 91
}};

constexpr OneBased<float, kIValueCount> MakeGasI() {
  OneBased<float, kIValueCount> gas{};
  struct Entry {
    int z;
    float i;
  };
  constexpr Entry kKnown[] = {{1, 19.0f},   {2, 42.0f},    {6, 79.0f},    {7, 86.0f},
                              {8, 99.0f},   {9, 118.8f},   {10, 135.0f},  {17, 170.3f},
                              {18, 180.0f}, {25, 275.0f},  {26, 284.0f},  {43, 416.2f},
                              {44, 428.6f}, {45, 436.4f},  {70, 637.0f},  {76, 726.6f}};
  for (const Entry& e : kKnown) gas.items[static_cast<std::size_t>(e.z - 1)] = e.i;
  return gas;
}

}  // namespace

const ElementTableData ElementTable{kSymbols, kSolidI, MakeGasI()};

std::string ElementSymbol(int z) {
  // Anything outside the table is an unknown element, shown as the table's own "XX".
  if (z < 1 || z > kSymbolCount) z = kSymbolCount;
  return std::string(ElementTable.Symbols[z]);
}

float MeanExcitationEnergy(int z, bool gaseous) {
  // There is no element below Z = 1; such a Z is clipped to hydrogen, so the result is
  // always a positive I-value and never a read outside the tables.
  if (z < 1) z = 1;
  const float tableValue =
      z > 92 ? 0.0f : (gaseous ? ElementTable.GasI[z] : ElementTable.SolidI[z]);
  if (tableValue > 10.0f) return tableValue;
  // A table value of 10 eV or less counts as missing.
  const double zd = z;
  if (z <= 12) return static_cast<float>(12.0 * zd + 7.0);
  return static_cast<float>(9.76 * zd + 58.8 * std::exp(-0.19 * std::log(zd)));
}

}  // namespace ravost::physics
