// Brent's root finder (zeroin form) over any callable, so the residual-energy search can
// hand its range function in without a type-erased call per trial energy.
#pragma once

#include <cmath>

namespace ravost::physics::detail {

// The single-precision machine epsilon found by halving: 1 + eps/2 rounds to 1.
constexpr float MachineEpsilon() {
  float eps = 1.0f;
  float onePlus = 2.0f;
  do {
    eps = eps / 2.0f;
    onePlus = 1.0f + eps;
  } while (onePlus > 1.0f);
  return eps;
}
inline constexpr float kEps = MachineEpsilon();
static_assert(kEps == 0x1p-24f);

// Iterates are kept in single precision and every expression is worked out in double.
// Returns the last iterate b once the bracket [b, c] is within tol1 of the root or
// f(b) == 0. f(a) and f(b) must differ in sign (not checked).
template <class F>
float ZeroIn(float a, float b, F&& f, double tol) {
  // Non-finite ends have no bracket to shrink.
  if (!std::isfinite(a) || !std::isfinite(b)) return b;
  float fa = static_cast<float>(f(a));
  float fb = static_cast<float>(f(b));
  float c = 0, fc = 0, d = 0, e = 0;
  bool newBracket = true;
  // Every step at least bisects within a few iterations, so a function with a sign
  // change converges long before this; the limit only guards against one that returns
  // NaN everywhere.
  for (int iteration = 0; iteration < 10000; ++iteration) {
    if (newBracket) {
      c = a;
      fc = fa;
      d = static_cast<float>(static_cast<double>(b) - a);
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const float tol1 = static_cast<float>(2.0 * kEps * std::fabs(static_cast<double>(b)) + 0.5 * tol);
    const float xm = static_cast<float>(0.5 * (static_cast<double>(c) - b));
    if (std::fabs(xm) <= tol1 || fb == 0) return b;

    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = static_cast<float>(static_cast<double>(fb) / fa);
      float p, q;
      if (a == c) {
        p = static_cast<float>(2.0 * xm * s);
        q = static_cast<float>(1.0 - s);
      } else {
        q = static_cast<float>(static_cast<double>(fa) / fc);
        const float r = static_cast<float>(static_cast<double>(fb) / fc);
        p = static_cast<float>(static_cast<double>(s) *
                               (2.0 * xm * q * (static_cast<double>(q) - r) -
                                (static_cast<double>(b) - a) * (static_cast<double>(r) - 1.0)));
        q = static_cast<float>((static_cast<double>(q) - 1.0) * (static_cast<double>(r) - 1.0) *
                               (static_cast<double>(s) - 1.0));
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      if (2.0 * p < 3.0 * xm * q - std::fabs(static_cast<double>(tol1) * q) &&
          p < std::fabs(0.5 * e * q)) {
        e = d;
        d = static_cast<float>(static_cast<double>(p) / q);
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }

    a = b;
    fa = fb;
    if (std::fabs(d) > tol1) {
      b = static_cast<float>(static_cast<double>(b) + d);
    } else {
      b = static_cast<float>(static_cast<double>(b) + (xm > 0 ? tol1 : -tol1));
    }
    fb = static_cast<float>(f(b));
    // fb * sign(fc) > 0: f(b) and f(c) have the same sign, so the bracket is [a, b].
    newBracket = (fb > 0 && fc > 0) || (fb < 0 && fc < 0);
  }
  return b;
}

}  // namespace ravost::physics::detail
