// A plain step-by-step evaluation of range, stopping power and REL, for comparison.
#pragma once

#include "ravost/calc_state.h"

namespace ravost::testing {

// Same contract as ravost::Stopping; reads only the stored (single-precision) fields
// of the state and the material, never the library's precomputed values.
void ReferenceStopping(const CalcState& state, float energyPerNucleon, int material,
                       float& range, float& stopping, float& rel);

}  // namespace ravost::testing
