// The range-fit stopping model arranged for speed: everything that depends only on the
// ion (IonConstants) or only on the material (MaterialCache) is worked out once, and a
// call does only the energy-dependent work. Shared by the library's public functions and
// by the interactive program's records, so that both give the same numbers.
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

// The range-extension shape as a function of x = 137 beta / Z, in the nested form of
// its pieces, and its derivative (the pieces of the derivative do not quite meet).
inline double ExtensionShape(double x) {
  if (x <= 0.2) return (0.1285 * x + 0.05252) * x - 0.00006;
  if (x <= 2.0) return ((0.07171 - 0.02723 * x) * x + 0.07355) * x - 0.00185;
  if (x <= 3.0) return (0.3323 - (0.1234 - 0.0153 * x) * x) * x - 0.0793;
  return 0.22;
}

inline double ExtensionShapeSlope(double x) {
  if (x <= 0.2) return 0.257 * x + 0.05252;
  if (x <= 2.0) return (0.14342 - 0.08169 * x) * x + 0.07355;
  if (x <= 3.0) return 0.3323 - (0.2468 - 0.0459 * x) * x;
  return 0.0;
}

// ln of the largest energy transfer to an electron, T_max = 1022000 beta^2 gamma^2 eV,
// with beta^2 gamma^2 = tau (tau + 2) and l = ln T = ln(931.141 tau). For the usual
// velocities ln(tau + 2) = ln 2 + 2 atanh(w), w = tau / (4 + tau), comes from its series
// (w^2 < 0.0035, so the terms kept leave an error below 1e-18) instead of a second call
// of the logarithm.
inline double LnMaxTransfer(double tau, double eta2, double l) {
  if (tau >= 0.25) return std::log(1022000.0 * eta2);
  // ln(1022000) - ln(931.141) + ln(2)
  constexpr double kOffset = 7.694008514442361;
  const double w = tau / (4.0 + tau);
  const double w2 = w * w;
  const double tail = 1.0 / 7 + w2 * (1.0 / 9 + w2 * (1.0 / 11 + w2 * (1.0 / 13)));
  const double atanh = w * (1.0 + w2 * (1.0 / 3 + w2 * (1.0 / 5 + w2 * tail)));
  return kOffset + l + 2.0 * atanh;
}

enum class Want { Range, RangeAndStopping, All };

// Below this energy per nucleon (MeV/u) the values at it are scaled linearly.
inline constexpr double kScalingEnergy = static_cast<double>(0.1f);

// Range, and as asked stopping power and REL, at energy per nucleon e (MeV/u). Outputs
// that are not asked for are left alone, as is rel for e <= 0 (or NaN, which counts as
// no energy). A float energy passed in gives exactly the single-precision program's
// numbers.
template <Want kWant>
inline void Evaluate(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
                     double e, float& range, float& stopping, float& rel) {
  constexpr bool kStopping = kWant != Want::Range;
  constexpr bool kRel = kWant == Want::All;
  if (!(e > 0)) {
    range = 0;
    if constexpr (kStopping) stopping = 0;
    return;
  }
  const double e0 = e;
  const bool scaled = e < kScalingEnergy;
  if (scaled) e = kScalingEnergy;  // results scale linearly below 0.1 MeV/u

  // Proton of the same velocity, kinetic energy T.
  const double t = 1.008 * e;  // MeV
  const double l = std::log(t);

  // Proton range from the fit: exp of a polynomial in ln T whose coefficients already
  // hold the powers of ln I.
  const std::size_t set = e < 1.0 ? 0 : (e < 8.0 ? 1 : 2);
  const std::array<double, 4>& b = mat.fitPolynomial[set];
  const double g = ((b[3] * l + b[2]) * l + b[1]) * l + b[0];
  const double rp = std::exp(g) * mat.fitScaleAOverZ[set];  // g/cm^2

  // With gamma = tau + 1, beta^2 gamma^2 = tau (tau + 2); one division gives 1/T,
  // 1/gamma and 1/(beta^2 gamma^2) together.
  const double tau = t * (1.0 / 931.141);
  const double gamma = tau + 1.0;
  const double eta2 = tau * (tau + 2.0);  // beta^2 gamma^2
  const double common = 1.0 / (t * gamma * eta2);
  const double invGamma = common * t * eta2;
  const double invGamma2 = invGamma * invGamma;
  const double beta2 = eta2 * invGamma2;
  const double beta = std::sqrt(beta2);

  // Barkas effective charge Z (1 - exp(-125 beta / Z^(2/3))); beyond an exponent of 40
  // the exponential is below half a unit in the last place of 1 and leaves Z unchanged.
  double zEff = 0;
  if constexpr (kRel) {
    const double barkas = ion.barkasFactor * beta;
    zEff = barkas > 40.0 ? ion.z : ion.z * (1.0 - std::exp(-barkas));
  }

  // Range extension for the lower effective charge at low velocity.
  const double x = beta * ion.xFactor;  // 137 beta / Z
  const double dr = ExtensionShape(x) * ion.extensionFactor * mat.extensionFactor;  // g/cm^2

  float r = static_cast<float>((rp + dr) * ion.rangeFactor);  // mg/cm^2
  if (cond.micrometre) r = static_cast<float>(10.0 * r / cond.density);
  if (scaled) r = static_cast<float>(r * e0 / 0.1);

  if constexpr (kStopping) {
    const double invT = common * gamma * eta2;
    const double invEta2 = common * t * gamma;
    const double invBeta2 = gamma * gamma * invEta2;
    const double invBeta = beta * invBeta2;
    const double dg = (3.0 * b[3] * l + 2.0 * b[2]) * l + b[1];  // dG/d(ln T)
    const double drp = rp * dg * invT;
    const double ddr = ExtensionShapeSlope(x) * ion.extensionSlopeFactor *
                       mat.extensionSlopeFactor * invGamma2 * invGamma * (1.0 / 938.59) *
                       invBeta;
    const float s = static_cast<float>(ion.stoppingFactor / (ddr + drp));  // MeV/(mg/cm^2)

    if constexpr (kRel) {
      const double lnTMax = LnMaxTransfer(tau, eta2, l);
      const double u = invEta2;  // 1 / eta^2
      const double shellOverZ = ((mat.shell[2] * u + mat.shell[1]) * u + mat.shell[0]) * u;
      const double k = mat.betheFactor * zEff * zEff * invBeta2;
      const double high = k * (lnTMax - cond.lnOmega - beta2);
      const double low = 2.0 * k * (cond.lnOmega - mat.lnMeanExcitation - shellOverZ);
      const double sMinus = s - high;
      const double relBethe = high + low;
      float rl;
      if (high <= 0) {
        rl = s;  // omega at or above the largest transfer: everything is below omega
      } else {
        rl = static_cast<float>(relBethe - sMinus > 0 ? sMinus : relBethe);
      }
      if (rl < 0) rl = static_cast<float>(sMinus);
      // When the loss above omega exceeds the whole stopping power (slow heavy ions in
      // heavy materials), nothing is left below omega: REL is never negative.
      if (rl < 0) rl = 0;
      rel = scaled ? static_cast<float>(rl * e0 / 0.1) : rl;
    }
    stopping = scaled ? static_cast<float>(s * e0 / 0.1) : s;
  }
  range = r;
}

}  // namespace ravost::physics::detail
