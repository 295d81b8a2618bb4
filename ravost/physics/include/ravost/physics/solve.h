// Inverse questions: the thickness or incident energy that gives a wanted result.
//
// Each returns a Solution: found, and the value, or not found and why (a residual
// energy above the incident one, a loss larger than any energy can give, a stack that
// stops every ion the model can follow). Bad input throws ravost::Error as everywhere.
// Units: total kinetic energies in MeV, thicknesses in mg/cm^2. The searches through a
// stack report their stages to an optional Progress callback (stack.h).
//
// The answers are those of the model's range-energy relation in double precision: the
// forward calculation (Traverse, EnergyBehind) of an answer gives back the question's
// value to about 1e-9.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "ravost/physics/stack.h"

namespace ravost::physics {

struct Solution {
  bool found = false;
  double value = 0;  // the answer, in the unit the solver names
  std::string why;   // when not found: the reason, in one sentence

  explicit operator bool() const { return found; }
};

// Degrader design: the thickness (mg/cm^2) of `material` that takes the ion from
// `energy` down to `residual` MeV (0 < residual < energy).
Solution ThicknessForResidual(const Ion& ion, const Material& material, double energy,
                              double residual, const Conditions& conditions = Conditions());

// The incident energy (MeV) in front of the stack that leaves `residual` MeV (> 0)
// behind its last layer.
Solution IncidentForResidual(const Ion& ion, std::span<const Layer> layers, double residual,
                             const Conditions& conditions = Conditions(),
                             const Progress& progress = {});

// The incident energy (MeV) in front of the stack whose loss in layer `measured` (0 for
// the first) is `loss` MeV (> 0). The loss as a function of the incident energy rises
// while the ion stops in the layer (it leaves all its energy there), goes on rising a
// little past the layer's punch-through energy, reaches a maximum where the stopping
// powers in front of and behind the layer are equal (around the Bragg maximum), and
// falls as the ion gets faster; a loss below the maximum therefore has two solutions.
struct LossSolutions {
  Solution below;  // the lower incident energy (below the loss maximum)
  Solution above;  // the higher incident energy (above the loss maximum)
  bool belowStops = false;       // at the lower energy the ion stops in the layer
  double maximumLoss = 0;        // MeV, the largest loss the layer can see
  double energyAtMaximum = 0;    // MeV, the incident energy that gives it (NaN: none)
};
LossSolutions IncidentForLoss(const Ion& ion, std::span<const Layer> layers, std::size_t measured,
                              double loss, const Conditions& conditions = Conditions(),
                              const Progress& progress = {});

// The punch-through energy (MeV): the least incident energy with which the ion gets
// through every layer of the stack.
Solution PunchThrough(const Ion& ion, std::span<const Layer> layers,
                      const Conditions& conditions = Conditions(), const Progress& progress = {});

// The total energy (MeV) whose range in `material` is `range` mg/cm^2.
Solution EnergyForRange(const Ion& ion, const Material& material, double range,
                        const Conditions& conditions = Conditions());

}  // namespace ravost::physics
