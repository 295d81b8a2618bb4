// Element data: chemical symbols and mean excitation energies.
#pragma once

#include <string>

namespace ravost {

// The two-character symbol of element z ("H ", "He", ... "El" for 104, "XX" for 105).
std::string ElementSymbol(int z);

// Mean excitation energy (eV) of element z in the solid or gaseous state.
float MeanExcitationEnergy(int z, bool gaseous);

}  // namespace ravost
