// The program's residual energy of the ion behind a layer: the range-energy relation
// solved by bracketing and Brent's method, with the speaker's tone while it brackets.
#include "ravost/residual.h"

#include "call_constants.h"
#include "fit_kernel.h"
#include "ravost/physics/detail/zeroin.h"

namespace ravost {

namespace fit = physics::detail;

float FindRoot(float a, float b, const std::function<double(float)>& f, double tol) {
  return fit::ZeroIn(a, b, f, tol);
}

float ResidualEnergy(const CalcState& state, float e, float t, int m, Speaker& speaker) {
  if (e <= 0) return 0;
  // No such material: its range is 0 as the stopping routine gives it, so the ion stops.
  if (m < 1 || m > kMaxMaterials) return 0;
  const Material& mat = state.materials[m];
  const detail::CallConstants constants(state, mat);
  const bool micrometre = state.absorber.unitsMicrometre;
  const fit::FitConditions conditions{detail::LnOmega(state), micrometre, mat.density};
  const double aIon = state.aIon;

  // Range (current unit) and stopping power at entry.
  float range0 = 0, stopping0 = 0, unused = 0;
  fit::Evaluate<fit::Want::RangeAndStopping>(constants.ion(), constants.material(), conditions,
                                             static_cast<float>(e / aIon), range0, stopping0,
                                             unused);

  // Areal thickness (mg/cm^2) for the energy-loss estimate.
  const float areal = micrometre ? static_cast<float>(0.1 * t * mat.density) : t;

  const float d = static_cast<float>(static_cast<double>(t) - range0);
  if (d >= 0) return 0;  // the ion stops inside the layer

  // f(x) = R(x/A) + d rises with x; its root is the residual energy.
  auto f = [&](float x) -> double {
    float r = 0, unusedS = 0, unusedRel = 0;
    fit::Evaluate<fit::Want::Range>(constants.ion(), constants.material(), conditions,
                                    static_cast<float>(x / aIon), r, unusedS, unusedRel);
    return static_cast<double>(r) + d;
  };

  const float provisional = e;
  const float hi = static_cast<float>(1.01 * e);
  float lo = hi;
  const double fHi = f(hi);
  speaker.Sound(100);
  for (int i = 0; i < 20; ++i) {
    lo = static_cast<float>(lo - 0.95 * stopping0 * static_cast<double>(areal));
    if (fHi * f(lo) <= 0) {
      speaker.NoSound();
      return fit::ZeroIn(hi, lo, f, 1e-10);
    }
  }
  speaker.NoSound();  // no bracket: the layer is too thin to matter
  return provisional;
}

}  // namespace ravost
