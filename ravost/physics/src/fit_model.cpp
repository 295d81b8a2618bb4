// The ion and material constants of the range-fit model.
#include "ravost/physics/detail/fit_model.h"

#include "ravost/physics/elements.h"

namespace ravost::physics::detail {

float IonZSquared(int z) { return static_cast<float>(static_cast<std::int32_t>(z) * z); }

float IonZTwoThirds(int z) {
  return static_cast<float>(
      std::exp(static_cast<long double>(2.0L / 3.0L) * std::log(static_cast<long double>(z))));
}

IonConstants MakeIonConstants(int z, int a, float zSquared, float zTwoThirds) {
  IonConstants c;
  const double z2 = zSquared;
  const double z23 = zTwoThirds;
  c.z = z;
  c.xFactor = 137.0 / c.z;
  c.stoppingFactor = 0.001 * z2;
  c.rangeFactor = 1000.0 * a / (1.008 * z2);
  c.extensionFactor = z2 * z23;
  c.extensionSlopeFactor = c.z * z23;
  c.barkasFactor = 125.0 / z23;
  return c;
}

namespace {

// I^0.625 and the powers of ln I from ln I.
void FillPowers(FitAverages& out, double lnI) {
  out.meanExcitationPow = static_cast<float>(std::exp(0.625 * lnI));  // I^0.625
  const double lnLnI = std::log(lnI);
  for (int q = 0; q <= 3; ++q)
    out.lnIPower[static_cast<std::size_t>(q)] = static_cast<float>(std::exp(q * lnLnI));
}

}  // namespace

FitAverages PrepareElements(std::span<FitElement> elements, bool gaseous) {
  double sumAF = 0;  // sum of a_k f_k
  for (FitElement& el : elements) {
    el.excitationEnergy = MeanExcitationEnergy(el.z, gaseous);
    sumAF += static_cast<double>(el.a) * el.proportion;
  }
  double zOverA = 0;  // <Z/A>
  for (FitElement& el : elements) {
    el.massFraction = static_cast<float>(static_cast<double>(el.a) * el.proportion / sumAF);
    zOverA += el.z * static_cast<double>(el.massFraction) / el.a;
  }
  FitAverages out;
  out.aOverZ = static_cast<float>(1.0 / zOverA);
  double lnISum = 0;
  for (const FitElement& el : elements) {
    lnISum += el.z * static_cast<double>(el.massFraction) *
              std::log(static_cast<double>(el.excitationEnergy)) / el.a;
  }
  const double lnI = out.aOverZ * lnISum;
  out.meanExcitation = static_cast<float>(std::exp(lnI));  // eV
  FillPowers(out, lnI);
  return out;
}

FitAverages WithMeanExcitation(const FitAverages& averages, float meanExcitation) {
  FitAverages out = averages;
  out.meanExcitation = meanExcitation;
  FillPowers(out, std::log(static_cast<double>(meanExcitation)));
  return out;
}

MaterialCache MakeMaterialCache(const FitAverages& m, std::span<const FitElement> elements) {
  MaterialCache c;
  const double aOverZ = m.aOverZ;
  const double q = m.meanExcitationPow;
  const RangeFitSet* sets[3] = {&RangeFitLow, &RangeFitMid, &RangeFitHigh};
  for (std::size_t s = 0; s < 3; ++s) {
    const RangeFitSet& fit = *sets[s];
    for (int p = 0; p < 4; ++p) {
      double sum = 0;
      for (int k = 0; k < fit.order && p < fit.order; ++k)
        sum += fit(k, p) * static_cast<double>(m.lnIPower[static_cast<std::size_t>(k)]);
      c.fitPolynomial[s][static_cast<std::size_t>(p)] = sum;
    }
    c.fitScaleAOverZ[s] = fit.scale * aOverZ;
  }
  c.extensionFactor = (3.86 * q + 31.8) * aOverZ * 1e-6;
  c.extensionSlopeFactor = (0.5288 * q + 4.357) * aOverZ * 0.001;
  c.betheFactor = 0.153574e-3 / aOverZ;
  c.lnMeanExcitation = std::log(static_cast<double>(m.meanExcitation));

  // Shell correction: sum over elements of w_k / A_k times the element's polynomial in
  // 1/eta^2, whose coefficient of (1/eta^2)^j is sum over i of a(i, j) I_k^(i+1).
  for (int j = 1; j <= 3; ++j) {
    double sum = 0;
    for (const FitElement& el : elements) {
      const double ik = el.excitationEnergy;
      const double coefficient =
          ShellCoefficients(1, j) * (ik * ik) + ShellCoefficients(2, j) * (ik * ik * ik);
      sum += static_cast<double>(el.massFraction) * coefficient / el.a;
    }
    c.shell[static_cast<std::size_t>(j - 1)] = aOverZ * sum;
  }
  return c;
}

}  // namespace ravost::physics::detail
