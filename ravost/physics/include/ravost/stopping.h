// Range, stopping power and restricted energy loss of the current ion in a material.
#pragma once

#include "ravost/calc_state.h"

namespace ravost {

// Fills the derived stopping parameters of `material` from its element list.
void PrepareMaterial(Material& material, bool gaseous);

// For the ion of `state` at `energyPerNucleon` (MeV/u) in material number `material`
// (1..5, prepared): range (mg/cm^2 or micrometres as state.absorber.unitsMicrometre
// says), stopping power and REL (MeV per mg/cm^2). For energyPerNucleon <= 0 only
// range and stopping are written (both 0); rel keeps its value.
void Stopping(const CalcState& state, float energyPerNucleon, int material,
              float& range, float& stopping, float& rel);

// The shape of the range extension for the ion's lower effective charge at low velocity,
// as a function of x = 137 beta / Z (piecewise polynomial), and its derivative.
double RangeExtension(double x);
double RangeExtensionSlope(double x);

}  // namespace ravost
