// Range, stopping power and restricted energy loss of the current ion in a material.
#pragma once

#include "ravost/calc_state.h"
#include "ravost/physics/stopping.h"

namespace ravost {

// Fills the derived stopping parameters of `material` from elements 1..elementCount
// (I-values, mass fractions, aOverZ, meanExcitation, meanExcitationPow, lnIPower) and
// the precomputed `cache` that Stopping reads. Run it after every change of the element
// list; `density` may change at any time without it.
void PrepareMaterial(Material& material, bool gaseous);

// For the ion of `state` at `energyPerNucleon` (MeV/u) in material number `material`
// (1..5, prepared): range (mg/cm^2 or micrometres as state.absorber.unitsMicrometre
// says), stopping power and REL (MeV per mg/cm^2). Below 0.1 MeV/u the values at 0.1
// are scaled linearly. REL lies between 0 and the stopping power. For
// energyPerNucleon <= 0 (or NaN), and for a material number outside 1..5, only range and
// stopping are written (both 0); rel keeps its value.
// The ion's constants come from UpdateProjectile and the material's from
// PrepareMaterial; when they no longer match the stored fields they are worked out
// afresh for the call, which gives the same result more slowly.
void Stopping(const CalcState& state, float energyPerNucleon, int material,
              float& range, float& stopping, float& rel);

// Highest energy per nucleon the program computes with. The high-energy range fit
// keeps a rising range only up to about 40 GeV per nucleon (beyond, its slope turns
// negative for every mean excitation energy, and ranges and losses are meaningless),
// so the energy dialogs refuse energies above this, well inside the fit.
constexpr double kMaxEnergyPerNucleon = physics::kMaxFitEnergyPerNucleon;  // MeV/u

// True when `totalEnergy` (MeV) of an ion of mass number `massNumber` (>= 1) is at most
// kMaxEnergyPerNucleon per nucleon. Zero passes: it means "stopped" (the dialogs refuse
// negative energies themselves).
inline bool WithinFitRange(double totalEnergy, int massNumber) {
  return totalEnergy <= kMaxEnergyPerNucleon * massNumber;
}

// The shape of the range extension for the ion's lower effective charge at low velocity,
// as a function of x = 137 beta / Z (piecewise polynomial), and its derivative.
double RangeExtension(double x);
double RangeExtensionSlope(double x);

}  // namespace ravost
