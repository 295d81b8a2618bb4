// The stopping computation arranged for speed: everything that depends only on the ion
// (IonConstants) or only on the material (MaterialCache) is worked out once, and a call
// does only the energy-dependent work. Shared by the stopping routine and the
// residual-energy search, which needs ranges only.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "ravost/calc_state.h"
#include "ravost/fit_data.h"

namespace ravost::detail {

IonConstants MakeIonConstants(std::int16_t zIon, std::int16_t aIon, float zIonSquared,
                              float zIonTwoThirds);
MaterialCache MakeMaterialCache(const Material& material);

// The constants carry the fields they were worked out from. The ion's charge and mass
// numbers and the material's element count, (A/Z)eff and mean excitation energy are
// compared on every call: a record changed without UpdateProjectile or PrepareMaterial
// then gets its constants worked out afresh (and for an ion, from the stored squared and
// two-thirds powers, as the plain computation takes them). Floats are compared bit by
// bit, so a NaN always counts as changed.
inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

inline bool IonConstantsMatch(const CalcState& state) {
  const IonConstants& c = state.ionConstants;
  return c.built && c.zIon == state.zIon && c.aIon == state.aIon;
}

inline bool MaterialCacheMatches(const Material& m) {
  const MaterialCache& c = m.cache;
  const std::uint32_t diff = (Bits(c.aOverZ) ^ Bits(m.aOverZ)) |
                             (Bits(c.meanExcitation) ^ Bits(m.meanExcitation));
  return c.built && c.elementCount == m.elementCount && diff == 0;
}

// The ion and material constants of one call: the stored ones when they are current,
// otherwise private copies worked out from the stored fields.
class CallConstants {
 public:
  CallConstants(const CalcState& state, const Material& material) {
    if (IonConstantsMatch(state)) {
      ion_ = &state.ionConstants;
    } else {
      ion_ = &ionLocal_.emplace(MakeIonConstants(state.zIon, state.aIon, state.zIonSquared,
                                                 state.zIonTwoThirds));
    }
    if (MaterialCacheMatches(material)) {
      material_ = &material.cache;
    } else {
      material_ = &materialLocal_.emplace(MakeMaterialCache(material));
    }
  }
  CallConstants(const CallConstants&) = delete;
  CallConstants& operator=(const CallConstants&) = delete;

  const IonConstants& ion() const { return *ion_; }
  const MaterialCache& material() const { return *material_; }

 private:
  std::optional<IonConstants> ionLocal_;
  std::optional<MaterialCache> materialLocal_;
  const IonConstants* ion_ = nullptr;
  const MaterialCache* material_ = nullptr;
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

struct Conditions {
  double lnOmega;   // ln(omega / eV)
  bool micrometre;  // ranges in micrometres
  double density;   // g/cm^3, for micrometre ranges
};

// Range, and as asked stopping power and REL, at energy per nucleon e (MeV/u), in the
// order of the plain computation but with the ion and material terms taken from the
// constants. Outputs that are not asked for are left alone, as is rel for e <= 0 (or
// NaN, which counts as no energy).
template <Want kWant>
inline void Evaluate(const IonConstants& ion, const MaterialCache& mat, const Conditions& cond,
                     float e, float& range, float& stopping, float& rel) {
  constexpr bool kStopping = kWant != Want::Range;
  constexpr bool kRel = kWant == Want::All;
  if (!(e > 0)) {
    range = 0;
    if constexpr (kStopping) stopping = 0;
    return;
  }
  const float e0 = e;
  const bool scaled = e < 0.1f;
  if (scaled) e = 0.1f;  // results scale linearly below 0.1 MeV/u

  // Proton of the same velocity, kinetic energy T.
  const double t = 1.008 * e;  // MeV
  const double l = std::log(t);

  // Proton range from the fit: exp of a polynomial in ln T whose coefficients already
  // hold the powers of ln I.
  const std::size_t set = e < 1.0f ? 0 : (e < 8.0f ? 1 : 2);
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
  if (scaled) r = static_cast<float>(r * static_cast<double>(e0) / 0.1);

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
      rel = scaled ? static_cast<float>(rl * static_cast<double>(e0) / 0.1) : rl;
    }
    stopping = scaled ? static_cast<float>(s * static_cast<double>(e0) / 0.1) : s;
  }
  range = r;
}

// ln(omega), remembered for the last omega seen by this thread: omega changes only when
// the user types a new one, so the logarithm is nearly always at hand.
inline double LnOmega(float omega) {
  thread_local float lastOmega = std::numeric_limits<float>::quiet_NaN();
  thread_local double lastLn = 0;
  if (!(omega == lastOmega)) {
    lastLn = std::log(static_cast<double>(omega));
    lastOmega = omega;
  }
  return lastLn;
}

}  // namespace ravost::detail
