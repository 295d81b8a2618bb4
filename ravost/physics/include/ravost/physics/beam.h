// Beam quantities of an ion at a kinetic energy: velocity, Lorentz factor, momentum and
// magnetic rigidity for a charge state.
//
// Units: kinetic energies in MeV (total, not per nucleon), masses in MeV/c^2, momenta in
// MeV/c, magnetic rigidity B rho in T m, velocities in cm/ns.
#pragma once

#include <optional>

#include "ravost/physics/ion.h"

namespace ravost::physics {

// The speed of light, cm/ns (exact).
inline constexpr double kSpeedOfLightCmPerNs = 29.9792458;

// The rest mass (MeV/c^2) of the ion carrying `charge` elementary charges (1..Z; none:
// fully stripped, Z): the atomic mass (AME2020) less `charge` electron masses; the fully
// stripped ion also less the binding energy of all its electrons (which makes it the bare
// nucleus). The binding of the few outer electrons a partly stripped ion has lost is left
// out (below 1e-5 of the mass). Throws ravost::Error for a charge outside 1..Z.
double IonMass(const Ion& ion, std::optional<int> charge = std::nullopt);

struct BeamState {
  double energy = 0;    // MeV, kinetic, total
  double beta = 0;      // v/c
  double gamma = 1;     // Lorentz factor
  double momentum = 0;  // MeV/c
  double rigidity = 0;  // T m, B rho = p/q for the charge state asked for
  int charge = 0;       // the charge state, elementary charges
  double velocity() const { return beta * kSpeedOfLightCmPerNs; }  // cm/ns
};

// The beam quantities of the ion at kinetic energy `energy` MeV (>= 0, finite) in charge
// state `charge` (1..Z; none: fully stripped). Throws ravost::Error for a bad energy or
// charge.
BeamState Beam(const Ion& ion, double energy, std::optional<int> charge = std::nullopt);

}  // namespace ravost::physics
