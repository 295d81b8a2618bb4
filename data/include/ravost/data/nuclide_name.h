// Nuclides by name, the one notation every part of the project reads and writes:
//
//   "12C", "C-12", "C12", "c12", "12-C", "He-4", "3He"   element symbol and mass number,
//                                                         in either order, any case
//   "p", "d", "t", "a" / "alpha", "n"                     the light particles
//   "proton", "deuteron", "triton", "helion", "neutron"  their names
//
//   const ravost::data::NuclideParse c = ravost::data::ParseNuclide("C-12");
//   if (c) { c.z == 6, c.a == 12 } else { c.error: why the text is no nuclide }
//
// Only the notation is checked (a known element, a mass number of at least Z and 1):
// whether the nuclide exists is the mass table's question (FindNuclide).
#pragma once

#include <string>
#include <string_view>

namespace ravost::data {

struct NuclideParse {
  int z = 0;  // 0 for the neutron
  int a = 0;
  // Empty when the text names a nuclide; otherwise why it does not, in a few words
  // ("no element has the symbol \"Xx\""), for the caller to put into its message.
  std::string error;

  explicit operator bool() const { return error.empty(); }
};

NuclideParse ParseNuclide(std::string_view text);

// "12C", "13C", "4He", "1H", "n": mass number first, as reactions are written.
std::string NuclideLabel(int z, int a);

// The names of the light particles in reaction notation: "n", "p", "d", "t", "a"; for any
// other nuclide NuclideLabel.
std::string ParticleLabel(int z, int a);

}  // namespace ravost::data
