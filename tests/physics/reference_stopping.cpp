// A plain evaluation of the stopping routine, one line per step and every sum written
// out as a loop, kept beside the tests to check the rearranged library code against.
#include "reference_stopping.h"

#include <cmath>

#include "ravost/physics/fit_data.h"

namespace ravost::testing {

using namespace physics;

namespace {

double Extension(double x) {
  if (x <= 0.2) return (0.1285 * x + 0.05252) * x - 0.00006;
  if (x <= 2.0) return ((0.07171 - 0.02723 * x) * x + 0.07355) * x - 0.00185;
  if (x <= 3.0) return (0.3323 - (0.1234 - 0.0153 * x) * x) * x - 0.0793;
  return 0.22;
}

double ExtensionSlope(double x) {
  if (x <= 0.2) return 0.257 * x + 0.05252;
  if (x <= 2.0) return (0.14342 - 0.08169 * x) * x + 0.07355;
  if (x <= 3.0) return 0.3323 - (0.2468 - 0.0459 * x) * x;
  return 0.0;
}

}  // namespace

void ReferenceStopping(const CalcState& state, float energyPerNucleon, int material,
                       float& range, float& stopping, float& rel) {
  float e = energyPerNucleon;
  if (e <= 0 || material < 1 || material > kMaxMaterials) {
    range = 0;
    stopping = 0;
    return;
  }
  const Material& mat = state.materials[material];
  const float e0 = e;
  const bool scaled = e < 0.1f;
  if (scaled) e = 0.1f;

  const double z = state.zIon;
  const double a = state.aIon;
  const double z2 = state.zIonSquared;
  const double z23 = state.zIonTwoThirds;
  const double aOverZ = mat.aOverZ;
  const double q = mat.meanExcitationPow;

  const double t = 1.008 * e;
  const double tau = t / 931.141;
  const double invGamma = 1.0 / (tau + 1.0);
  const double beta = std::sqrt(1.0 - invGamma * invGamma);

  const RangeFitSet& fit = RangeFitFor(e);
  const int n = fit.order;
  const double l = std::log(t);
  const double pw[4] = {1.0, l, l * l, l * l * l};
  double g = 0;
  for (int p = 0; p < n; ++p)
    for (int qq = 0; qq < n; ++qq)
      g += fit(qq, p) * static_cast<double>(mat.lnIPower[static_cast<std::size_t>(qq)]) * pw[p];
  const double rp = std::exp(g) * fit.scale * aOverZ;
  double dg = 0;
  for (int p = 1; p < n; ++p)
    for (int qq = 0; qq < n; ++qq)
      dg += static_cast<double>(p) * fit(qq, p) * static_cast<double>(mat.lnIPower[static_cast<std::size_t>(qq)]) *
            pw[p - 1];
  const double drp = rp * dg / t;

  const double x = 137.0 * beta / z;
  const double dr = Extension(x) * z2 * z23 * (3.86 * q + 31.8) * aOverZ * 1e-6;
  const double y = z * z23 * (0.5288 * q + 4.357) * aOverZ * 0.001 * ExtensionSlope(x);
  const double ddr = y * invGamma * invGamma * invGamma / (938.59 * beta);

  stopping = static_cast<float>(0.001 * z2 / (ddr + drp));
  range = static_cast<float>((rp + dr) * 1000.0 * a / (1.008 * z2));

  const double zEff = z * (1.0 - std::exp(-125.0 * beta / z23));
  const double beta2 = beta * beta;
  const double tMax = 1022000.0 * beta2 / (1.0 - beta2);
  const double etaInv2 = 1.0 / beta2 - 1.0;
  const double lnEtaInv2 = std::log(etaInv2);
  double shellSum = 0;
  for (int k = 1; k <= mat.elementCount && k <= kMaxElements; ++k) {
    const ElementEntry& el = mat.elements[k];
    const double lnIk = std::log(static_cast<double>(el.excitationEnergy));
    double ck = 0;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j)
        ck += std::exp(j * lnEtaInv2 + (i + 1) * lnIk) * ShellCoefficients(i, j);
    shellSum += static_cast<double>(el.massFraction) * ck / el.a;
  }
  const double shellOverZ = aOverZ * shellSum;

  const double omega = state.omega;
  const double meanI = mat.meanExcitation;
  const double k = 0.153574e-3 * zEff * zEff / (aOverZ * beta2);
  const double high = k * (std::log(tMax / omega) - beta2);
  const double low = 2.0 * k * (std::log(omega / meanI) - shellOverZ);
  const double sMinus = stopping - high;
  const double relBethe = high + low;
  if (high <= 0) {
    rel = stopping;
  } else {
    rel = static_cast<float>(relBethe - sMinus > 0 ? sMinus : relBethe);
  }
  if (rel < 0) rel = static_cast<float>(sMinus);
  if (rel < 0) rel = 0;

  if (state.absorber.unitsMicrometre) range = static_cast<float>(10.0 * range / mat.density);
  if (scaled) {
    range = static_cast<float>(range * static_cast<double>(e0) / 0.1);
    stopping = static_cast<float>(stopping * static_cast<double>(e0) / 0.1);
    rel = static_cast<float>(rel * static_cast<double>(e0) / 0.1);
  }
}

}  // namespace ravost::testing
