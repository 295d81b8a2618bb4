// The second moment of the energy transfer to free electrons in exact Dirac Coulomb
// scattering, from the partial-wave phase shifts.
//
// In the ion's rest frame an electron of velocity beta scatters on the point charge Ze.
// With the helicity amplitudes
//   f++(theta) = 1/(2ik) sum_K alpha_K d^j_{1/2,1/2}(theta),
//   f+-(theta) = 1/(2ik) sum_K beta_K  d^j_{1/2,-1/2}(theta),   j = K - 1/2,
//   alpha_K = K (exp(2i delta_-K) + exp(2i delta_K) - 2),  beta_K = K (exp(2i delta_-K) - exp(2i delta_K)),
// the moment integral of (1 - cos theta)^2 (|f++|^2 + |f+-|^2) is the norm of (1 - cos theta)
// times each amplitude. Multiplying by cos theta moves the coefficients of d^j to
// j - 1, j and j + 1 (the three-term recurrence of the d functions), so the coefficients
// of (1 - cos theta) f are local combinations of three partial waves, and the norm is a
// sum over K with weight 2/(2j + 1) = 1/K. The plane wave's -2 K drops out of these
// combinations exactly, and the terms fall off as 1/K^3.
//
// Phase shifts of the point Coulomb field, attractive for the electron (Mott; see e.g.
// Lindhard and Sorensen, Phys. Rev. A 53 (1996) 2443), with y = xi/beta and
// rho = sqrt(kappa^2 - xi^2):
//   exp(2i delta_kappa) = (kappa - i y/gamma)/(rho - i y) Gamma(rho + 1 - i y)/Gamma(rho + 1 + i y)
//                         exp(i pi (l - rho)),   l = kappa (kappa > 0), -kappa - 1 (kappa < 0).
#include "ravost/physics/detail/second_moment.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace ravost::physics::detail {

namespace {

using Complex = std::complex<double>;

// Im ln Gamma(x + i y), modulo 2 pi, for x > 0: Stirling's series after shifting x to 8
// or more (the first term left out is below 1e-11 there).
double ArgGamma(double x, double y) {
  double shift = 0;
  while (x < 8) {
    shift += std::atan2(y, x);
    x += 1;
  }
  // Im[(z - 1/2) ln z - z + 1/(12 z) - 1/(360 z^3) + 1/(1260 z^5) - 1/(1680 z^7)]
  const double r2 = x * x + y * y;
  const double lead = (x - 0.5) * std::atan2(y, x) + 0.5 * y * std::log(r2) - y;
  const Complex inv(x / r2, -y / r2);
  const Complex inv2 = inv * inv;
  const Complex series = inv * (1.0 / 12 - inv2 * (1.0 / 360 - inv2 * (1.0 / 1260 - inv2 / 1680.0)));
  return lead + series.imag() - shift;
}

}  // namespace

double SecondMomentFactor(double xi, double beta) {
  if (!(beta > 0)) return 1;  // the classical limit
  if (beta >= 1) beta = 1 - 1e-15;
  if (!(xi > 0)) return 1 - 0.5 * beta * beta;  // first Born
  const double gamma = 1 / std::sqrt((1 - beta) * (1 + beta));
  const double y = xi / beta;
  const int kMax = std::max(40, static_cast<int>(12 * y));
  std::vector<Complex> a(kMax + 2), b(kMax + 2);
  for (int k = 1; k <= kMax + 1; ++k) {
    const double kk = k;
    const double rho = std::sqrt(kk * kk - xi * xi);
    const double kMinusRho = xi * xi / (kk + rho);
    const double common = -std::atan2(-y, rho) - 2 * ArgGamma(rho + 1, y);
    const double twoDeltaPlus = std::atan2(-y / gamma, kk) + common + std::numbers::pi * kMinusRho;
    const double twoDeltaMinus =
        std::atan2(-y / gamma, -kk) + common + std::numbers::pi * (kMinusRho - 1);
    const Complex minus = std::polar(1.0, twoDeltaMinus);
    const Complex plus = std::polar(1.0, twoDeltaPlus);
    a[k] = kk * (minus + plus);
    b[k] = kk * (minus - plus);
  }
  double sum = 0;
  double last = 0;
  for (int k = 1; k <= kMax; ++k) {
    const double kk = k;
    const double diagonal = 1 / (4 * kk * kk - 1);
    const double down = kk / (2 * kk - 1);
    const double up = kk / (2 * kk + 1);
    const Complex aBelow = k > 1 ? a[k - 1] : Complex(0);
    const Complex bBelow = k > 1 ? b[k - 1] : Complex(0);
    const Complex ca = a[k] * (1 - diagonal) - aBelow * down - a[k + 1] * up;
    const Complex cb = b[k] * (1 + diagonal) - bBelow * down - b[k + 1] * up;
    last = (std::norm(ca) + std::norm(cb)) / kk;
    sum += last;
  }
  sum += last * kMax / 2;  // the tail, terms falling as 1/K^3
  // The Rutherford moment is 4 pi y^2/k^2; the sum carries pi/(2 k^2).
  return sum / (8 * y * y);
}

SecondMomentTable::SecondMomentTable(double xi_, double low, double high) : xi(xi_) {
  // Nodes at whole multiples of the step in ln beta gamma, one beyond each end of the range
  // and one more: every table of the same charge has the same value at the same beta
  // gamma, whatever range it was made for.
  step = 0.2;
  const int first = static_cast<int>(std::floor(std::log(low) / step)) - 2;
  const int last = static_cast<int>(std::ceil(std::log(std::max(high, low)) / step)) + 2;
  lnLow = first * step;
  values.resize(last - first + 1);
  for (int k = first; k <= last; ++k) {
    const double bg = std::exp(k * step);
    values[k - first] = SecondMomentFactor(xi, bg / std::sqrt(1 + bg * bg));
  }
}

double SecondMomentTable::At(double betaGamma) const {
  const int n = static_cast<int>(values.size());
  const double t = (std::log(betaGamma) - lnLow) / step;
  if (!(t > 0)) return values.front();
  if (t >= n - 1) return values.back();
  // Four-point Lagrange interpolation on the uniform grid.
  const int i = std::clamp(static_cast<int>(t) - 1, 0, n - 4);
  const double u = t - i;
  const double* v = &values[i];
  return v[0] * (-(u - 1) * (u - 2) * (u - 3) / 6) + v[1] * (u * (u - 2) * (u - 3) / 2) +
         v[2] * (-u * (u - 1) * (u - 3) / 2) + v[3] * (u * (u - 1) * (u - 2) / 6);
}

}  // namespace ravost::physics::detail
