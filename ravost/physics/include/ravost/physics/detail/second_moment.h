// The second moment of the energy a fast point charge gives to free electrons, from the
// exact Dirac scattering of the electron in the charge's field (the core of the
// Lindhard-Sorensen straggling).
#pragma once

#include <vector>

namespace ravost::physics::detail {

// In the rest frame of a point charge Ze moving with velocity beta c, a target electron
// scatters by theta and takes T = Tmax (1 - cos theta)/2. This returns
//   integral (1 - cos theta)^2 dsigma_Dirac / integral (1 - cos theta)^2 dsigma_Rutherford
// for xi = Z alpha (0 <= xi < 1) and 0 < beta < 1: Bohr's first-Born value is
// 1 - beta^2/2, the classical limit (beta -> 0) is 1. Summed over the Dirac partial
// waves (to within 1e-4).
double SecondMomentFactor(double xi, double beta);

// SecondMomentFactor for one charge over a range of beta gamma, tabulated for repeated
// use: cubic interpolation in ln beta gamma between nodes 0.2 apart at fixed places, so
// that tables of different ranges give the same values; the end values outside.
struct SecondMomentTable {
  SecondMomentTable(double xi, double betaGammaLow, double betaGammaHigh);
  double At(double betaGamma) const;

  double xi = 0;
  double lnLow = 0;
  double step = 0;
  std::vector<double> values;
};

}  // namespace ravost::physics::detail
