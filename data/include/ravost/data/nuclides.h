// Atomic masses of the nuclides from the AME2020 evaluation, embedded at build time from
// data/reference/ame2020-masses.csv (3558 nuclides, the neutron to Z = 118).
//
//   const ravost::data::NuclideMass* c13 = ravost::data::FindNuclide(6, 13);
//   double massU = c13->atomicMassU;                       // 13.003354835 u
//   double mMeV = ravost::data::NuclearMassMeV(*c13);      // mass of the bare nucleus
#pragma once

#include <span>
#include <string_view>

namespace ravost::data {

// Physical constants (CODATA 2018).
inline constexpr double kAtomicMassUnitMeV = 931.49410242;  // MeV/c^2 per u
inline constexpr double kElectronMassMeV = 0.51099895000;   // MeV/c^2
inline constexpr double kAtomicMassUnitKeV = kAtomicMassUnitMeV * 1000.0;

struct NuclideMass {
  int z = 0;  // 0 for the neutron
  int a = 0;
  double massExcessKeV = 0;      // keV
  double massExcessUncKeV = 0;   // keV, one standard deviation
  double atomicMassU = 0;        // u, the neutral atom (electrons included)
  bool estimated = false;        // true where the evaluation gives a value not from experiment
};

// Every nuclide of the table, ordered by Z, then A.
std::span<const NuclideMass> Nuclides();

// The nuclide (z, a); nullptr when the table has no such nuclide.
const NuclideMass* FindNuclide(int z, int a);

// Total binding energy of the atom's z electrons, MeV (Lunney, Pearson and Thibault,
// Rev. Mod. Phys. 75 (2003) 1021, eq. A4: 14.4381 Z^2.39 + 1.55468e-6 Z^5.35 eV).
double ElectronBindingMeV(int z);

// Mass of the bare nucleus, MeV/c^2: the atomic mass less z electron masses plus their
// binding energy.
double NuclearMassMeV(const NuclideMass& nuclide);

// Where the numbers come from, one line.
std::string_view NuclidesSource();

}  // namespace ravost::data
