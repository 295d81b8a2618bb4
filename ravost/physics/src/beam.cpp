// Relativistic kinematics of an ion: beta, gamma, momentum and magnetic rigidity.
#include "ravost/physics/beam.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/data/nuclides.h"
#include "ravost/physics/error.h"

namespace ravost::physics {

namespace {

// MeV/c per T m and elementary charge: p = q e B rho, so p [MeV/c] = 299.792458 q B rho.
constexpr double kMomentumPerRigidity = 299.792458;

int ChargeOf(const Ion& ion, std::optional<int> charge) {
  if (!charge) return ion.z();
  if (*charge < 1 || *charge > ion.z())
    throw Error("the charge state " + std::to_string(*charge) + " of " + ion.name() +
                " is not in 1.." + std::to_string(ion.z()));
  return *charge;
}

}  // namespace

double IonMass(const Ion& ion, std::optional<int> charge) {
  const int q = ChargeOf(ion, charge);
  double mass = ion.massU() * data::kAtomicMassUnitMeV - q * data::kElectronMassMeV;
  if (q == ion.z()) mass += data::ElectronBindingMeV(ion.z());
  return mass;
}

BeamState Beam(const Ion& ion, double energy, std::optional<int> charge) {
  if (!(std::isfinite(energy) && energy >= 0)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the energy %.6g MeV is not a number >= 0", energy);
    throw Error(buf);
  }
  BeamState b;
  b.charge = ChargeOf(ion, charge);
  const double mass = IonMass(ion, b.charge);
  b.energy = energy;
  b.gamma = 1 + energy / mass;
  b.momentum = std::sqrt(energy * (energy + 2 * mass));
  b.beta = b.momentum / (energy + mass);
  b.rigidity = b.momentum / (kMomentumPerRigidity * b.charge);
  return b;
}

}  // namespace ravost::physics
