// Stopping power, range and restricted energy loss of the current ion in a material.
#include "ravost/stopping.h"

#include <cmath>

#include "ravost/elements.h"
#include "ravost/fit_data.h"
#include "stopping_core.h"

namespace ravost {

double RangeExtension(double x) { return detail::ExtensionShape(x); }

double RangeExtensionSlope(double x) { return detail::ExtensionShapeSlope(x); }

namespace detail {

IonConstants MakeIonConstants(std::int16_t zIon, std::int16_t aIon, float zIonSquared,
                              float zIonTwoThirds) {
  IonConstants c;
  c.built = true;
  c.zIon = zIon;
  c.aIon = aIon;
  const double z2 = zIonSquared;
  const double z23 = zIonTwoThirds;
  c.z = zIon;
  c.xFactor = 137.0 / c.z;
  c.stoppingFactor = 0.001 * z2;
  c.rangeFactor = 1000.0 * aIon / (1.008 * z2);
  c.extensionFactor = z2 * z23;
  c.extensionSlopeFactor = c.z * z23;
  c.barkasFactor = 125.0 / z23;
  return c;
}

MaterialCache MakeMaterialCache(const Material& m) {
  MaterialCache c;
  c.built = true;
  c.elementCount = m.elementCount;
  c.aOverZ = m.aOverZ;
  c.meanExcitation = m.meanExcitation;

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
  const int n = m.elementCount < 0 ? 0 : (m.elementCount > kMaxElements ? kMaxElements
                                                                         : m.elementCount);
  for (int j = 1; j <= 3; ++j) {
    double sum = 0;
    for (int k = 1; k <= n; ++k) {
      const ElementEntry& el = m.elements[k];
      const double ik = el.excitationEnergy;
      const double coefficient =
          ShellCoefficients(1, j) * (ik * ik) + ShellCoefficients(2, j) * (ik * ik * ik);
      sum += static_cast<double>(el.massFraction) * coefficient / el.a;
    }
    c.shell[static_cast<std::size_t>(j - 1)] = aOverZ * sum;
  }
  return c;
}

}  // namespace detail

void PrepareMaterial(Material& material, bool gaseous) {
  // Only the entries in use count; a count outside 1..5 reads no further than the table.
  const int n = material.elementCount < 0 ? 0
                : material.elementCount > kMaxElements ? kMaxElements
                                                       : material.elementCount;
  double sumAF = 0;  // sum of a_k f_k
  for (int k = 1; k <= n; ++k) {
    ElementEntry& el = material.elements[k];
    el.excitationEnergy = MeanExcitationEnergy(el.z, gaseous);
    sumAF += static_cast<double>(el.a) * el.proportion;
  }
  double zOverA = 0;  // <Z/A>
  for (int k = 1; k <= n; ++k) {
    ElementEntry& el = material.elements[k];
    el.massFraction = static_cast<float>(static_cast<double>(el.a) * el.proportion / sumAF);
    zOverA += el.z * static_cast<double>(el.massFraction) / el.a;
  }
  material.aOverZ = static_cast<float>(1.0 / zOverA);
  double lnISum = 0;
  for (int k = 1; k <= n; ++k) {
    const ElementEntry& el = material.elements[k];
    lnISum += el.z * static_cast<double>(el.massFraction) *
              std::log(static_cast<double>(el.excitationEnergy)) / el.a;
  }
  const double lnI = material.aOverZ * lnISum;
  material.meanExcitation = static_cast<float>(std::exp(lnI));              // eV
  material.meanExcitationPow = static_cast<float>(std::exp(0.625 * lnI));  // I^0.625
  const double lnLnI = std::log(lnI);
  for (int q = 0; q <= 3; ++q)
    material.lnIPower[static_cast<std::size_t>(q)] = static_cast<float>(std::exp(q * lnLnI));

  material.cache = detail::MakeMaterialCache(material);
}

namespace {

// For a state whose ion or material constants are not current: works them out for this
// call only.
[[gnu::noinline]] void StoppingUncached(const CalcState& state, const Material& mat,
                                        const detail::Conditions& conditions, float e,
                                        float& range, float& stopping, float& rel) {
  const detail::CallConstants constants(state, mat);
  detail::Evaluate<detail::Want::All>(constants.ion(), constants.material(), conditions, e,
                                      range, stopping, rel);
}

}  // namespace

void Stopping(const CalcState& state, float energyPerNucleon, int material, float& range,
              float& stopping, float& rel) {
  if (material < 1 || material > kMaxMaterials) {
    // No such material: nothing to stop the ion.
    range = 0;
    stopping = 0;
    return;
  }
  const Material& mat = state.materials[material];
  const detail::Conditions conditions{detail::LnOmega(state.omega),
                                      state.absorber.unitsMicrometre, mat.density};
  if (detail::IonConstantsMatch(state) && detail::MaterialCacheMatches(mat)) [[likely]] {
    detail::Evaluate<detail::Want::All>(state.ionConstants, mat.cache, conditions,
                                        energyPerNucleon, range, stopping, rel);
  } else {
    StoppingUncached(state, mat, conditions, energyPerNucleon, range, stopping, rel);
  }
}

}  // namespace ravost
