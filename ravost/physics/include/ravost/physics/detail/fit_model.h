// The range-fit stopping model arranged for speed: everything that depends only on the
// ion (IonConstants) or only on the material (MaterialCache) is worked out once, and a
// call does only the energy-dependent work (src/fit_kernel-inl.h, private to the
// library). Shared by the library's public functions and by the interactive program's
// records, so that both give the same numbers.
//
// The model carries its stored quantities in single precision (the material's averaged
// parameters, the ion's Z^2 and Z^(2/3), and the range, stopping power and REL it
// returns); intermediate results are doubles.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravost/physics/fit_data.h"

namespace ravost::physics::detail {

// Values that depend only on the ion.
struct IonConstants {
  double z = 0;                     // Z
  double xFactor = 0;               // 137 / Z
  double stoppingFactor = 0;        // 0.001 Z^2
  double rangeFactor = 0;           // 1000 A / (1.008 Z^2)
  double extensionFactor = 0;       // Z^2 Z^(2/3)
  double extensionSlopeFactor = 0;  // Z Z^(2/3)
  double barkasFactor = 0;          // 125 / Z^(2/3)
};

// From the charge and mass numbers and the ion's single-precision Z^2 and Z^(2/3).
IonConstants MakeIonConstants(int z, int a, float zSquared, float zTwoThirds);

// Z^2 and Z^(2/3) as the model stores them (single precision; Z^(2/3) from
// exp(2/3 ln Z) in extended precision).
float IonZSquared(int z);
float IonZTwoThirds(int z);

// One element of a material as the model takes it: the first three fields are the
// input, the last two are filled by PrepareElements.
struct FitElement {
  float proportion = 0;        // relative number of atoms
  std::int16_t z = 0;          // atomic number
  float a = 0;                 // mass number (atomic mass in u)
  float massFraction = 0;      // proportion * a / sum(proportion * a)
  float excitationEnergy = 0;  // eV, in the material's state
};

// The material's averaged stopping parameters.
struct FitAverages {
  float aOverZ = 0;                 // (A/Z)eff
  float meanExcitation = 0;         // eV
  float meanExcitationPow = 0;      // meanExcitation^0.625
  std::array<float, 4> lnIPower{};  // (ln I)^q, q = 0..3
};

// Fills the I-values and mass fractions of `elements` and returns the averages.
FitAverages PrepareElements(std::span<FitElement> elements, bool gaseous);

// The averages with the mean excitation energy replaced by `meanExcitation` (eV): the
// powers of ln I and I^0.625 follow it; (A/Z)eff stays.
FitAverages WithMeanExcitation(const FitAverages& averages, float meanExcitation);

// Values that depend only on the material: a rearrangement of its averaged parameters,
// in double precision.
struct MaterialCache {
  // Range fit per set (low, mid, high): b[p] = sum over q of c(q, p) * (ln I)^q, so that
  // the exponent of the fit is the polynomial sum over p of b[p] * (ln T)^p.
  std::array<std::array<double, 4>, 3> fitPolynomial{};
  std::array<double, 3> fitScaleAOverZ{};  // s * (A/Z)eff per set
  double extensionFactor = 0;         // (3.86 Q + 31.8) (A/Z)eff 1e-6
  double extensionSlopeFactor = 0;    // (0.5288 Q + 4.357) (A/Z)eff 0.001
  double betheFactor = 0;             // 0.153574e-3 / (A/Z)eff
  double lnMeanExcitation = 0;        // ln of the mean excitation energy (eV)
  // Averaged shell correction C/Z as a polynomial in u = 1/eta^2:
  // C/Z = ((shell[2] u + shell[1]) u + shell[0]) u.
  std::array<double, 3> shell{};
};

MaterialCache MakeMaterialCache(const FitAverages& averages,
                                std::span<const FitElement> elements);

// What a call needs besides the ion and the material.
struct FitConditions {
  double lnOmega = 0;       // ln(omega / eV)
  bool micrometre = false;  // ranges in micrometres (the interactive program's unit)
  double density = 1;       // g/cm^3, for micrometre ranges
};

// What a call works out: the range, the range and the stopping power, or all three
// (range, stopping power, REL), each rounded to single precision as the model stores
// them; or, for the library's root finders, the range and the stopping power as smooth
// functions of the energy, before that rounding.
enum class Want { Range, RangeAndStopping, All, SmoothRangeAndStopping };

// Below this energy per nucleon (MeV/u) the values at it are scaled linearly.
inline constexpr double kScalingEnergy = static_cast<double>(0.1f);

}  // namespace ravost::physics::detail
