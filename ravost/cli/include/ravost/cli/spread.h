// The beam's spread behind each layer as columns of the stack table: an addition to the
// stopping model's mean values (physics/straggling.h, docs/straggling.md).
#pragma once

#include <vector>

#include "ravost/output/table.h"
#include "ravost/physics.h"

namespace ravost::cli {

// What the user gave for the spreads: the charge state, the theory, the incident beam's
// own spreads.
struct SpreadRequest {
  physics::SpreadOptions options{};
  double sigmaEnergy = 0;  // MeV, 1 sigma
  double sigmaAngle = 0;   // rad, 1 sigma
};

// The stack table (calc.h) of `stack` at each incident energy (MeV), with the spread and
// the beam quantities behind each layer as further columns: sigma_E [MeV], sigma_stop
// [mg/cm2] (when the ion stops), sigma_theta [mrad], tof [ns] (in the layer; empty
// without a density), tof_sum [ns] (from the front of the stack), beta, gamma, p [MeV/c],
// Brho [T m] (at the mean exit energy, for the charge state of the stack's options).
output::Table SpreadStackTable(const physics::BeamStack& stack, const std::vector<double>& energies,
                               double sigmaEnergy, double sigmaAngle);

// The spread's provenance: that these columns are an addition to the model, the theories,
// the charge state, the incident spreads, and for a single incident energy (MeV) the
// incident beam's beta and B rho.
void DescribeSpread(output::Meta& meta, const physics::Ion& ion, const SpreadRequest& request,
                    const std::vector<double>& energies);

}  // namespace ravost::cli
