// The evaluated-table stopping model's prepared curves for one ion in one material.
#pragma once

#include <memory>

#include "ravost/physics/stopping.h"

namespace ravost::physics::detail {

// Builds the curves; throws ravost::Error when the model cannot serve the pair.
std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion& ion,
                                                           const Material& material,
                                                           const Conditions& conditions);

// Highest and lowest energies per nucleon (MeV/u) the curves answer for.
double EvaluatedMaxEnergy(const EvaluatedCurves& curves);
double EvaluatedMinEnergy(const EvaluatedCurves& curves);

// R, S and REL at an energy per nucleon inside the curves' range.
StoppingValues EvaluatedAt(const EvaluatedCurves& curves, double energyPerNucleon);
double EvaluatedRange(const EvaluatedCurves& curves, double energyPerNucleon);

}  // namespace ravost::physics::detail
