// The range-fit model's query for one energy: the lane kernel of fit_kernel-inl.h with
// plain doubles as its lanes. The exponential and the logarithm are inlined (fast_math.h),
// so that no register is spilled around a library call and the independent chains of the
// computation (the fit, the velocity, the effective charge) overlap.
//
// Shared by the library (calculator.cpp) and the interactive program's routines
// (records/), so that both give the same numbers.
#pragma once

#include <cmath>

#include <hwy/highway.h>

#include "fast_math.h"
#include "fit_kernel-inl.h"
#include "ravost/physics/detail/fit_model.h"

namespace ravost::physics::detail {

// Lanes as plain doubles.
struct ScalarLanes {
  using V = double;
  using M = bool;
  static V Set(double x) { return x; }
  static V Select(bool m, V yes, V no) { return m ? yes : no; }
  template <class Yes, class No>
  static V Choose(bool m, const Yes& yes, const No& no) {
    return m ? yes() : no();
  }
  static V PickSet(bool low, bool mid, double vLow, double vMid, double vHigh) {
    return low ? vLow : (mid ? vMid : vHigh);
  }
  static V ScaleBack(bool scaled, V v, V e0) {
    return scaled ? static_cast<float>(v * e0 / 0.1) : v;
  }
  static bool And(bool a, bool b) { return a && b; }
  static bool Or(bool a, bool b) { return a || b; }
  static V Sqrt(V x) { return std::sqrt(x); }
  static V Exp(V x) { return ExpInline(x); }
  static V Log(V x) { return LogInline(x); }
  // ln of the largest energy transfer to an electron, T_max = 1022000 beta^2 gamma^2 eV,
  // with beta^2 gamma^2 = tau (tau + 2) and l = ln T = ln(931.141 tau). For the usual
  // velocities ln(tau + 2) = ln 2 + 2 atanh(w), w = tau / (4 + tau), comes from its
  // series (w^2 < 0.0035, so the terms kept leave an error below 1e-18) instead of a
  // second call of the logarithm.
  static V LnMaxTransfer(V tau, V eta2, V l) {
    if (tau >= 0.25) return LogInline(1022000.0 * eta2);
    // ln(1022000) - ln(931.141) + ln(2)
    constexpr double kOffset = 7.694008514442361;
    const double w = tau / (4.0 + tau);
    const double w2 = w * w;
    const double tail = 1.0 / 7 + w2 * (1.0 / 9 + w2 * (1.0 / 11 + w2 * (1.0 / 13)));
    const double atanh = w * (1.0 + w2 * (1.0 / 3 + w2 * (1.0 / 5 + w2 * tail)));
    return kOffset + l + 2.0 * atanh;
  }
  // l = ln T (the caller's lnT where given and T is not the scaling energy's) and, for
  // REL, ln T_max.
  template <bool kRel>
  static void LnTransfers(V t, V tau, V eta2, bool scaled, const V* lnT, V& l, V& lnTMax) {
    l = lnT && !scaled ? *lnT : LogInline(t);
    if constexpr (kRel) lnTMax = LnMaxTransfer(tau, eta2, l);
  }
  static V RoundToFloat(V x) { return static_cast<float>(x); }
};

// Range, and as asked stopping power and REL, at energy per nucleon e (MeV/u). Outputs
// that are not asked for are left alone, as is rel for e <= 0 (or NaN, which counts as
// no energy): range and stopping are 0 there. A float energy passed in gives exactly the
// single-precision program's numbers.
template <Want kWant>
inline void Evaluate(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
                     double e, float& range, float& stopping, float& rel) {
  if (!(e > 0)) {
    range = 0;
    if constexpr (kWant != Want::Range) stopping = 0;
    return;
  }
  double r = 0, s = 0, rl = 0;
  HWY_NAMESPACE::FitLanes<kWant, ScalarLanes>(ion, mat, cond, e, r, s, rl);
  range = static_cast<float>(r);
  if constexpr (kWant != Want::Range) stopping = static_cast<float>(s);
  if constexpr (kWant == Want::All) rel = static_cast<float>(rl);
}

// Range (mg/cm^2) and stopping power (MeV/(mg/cm^2)) at e > 0 (MeV/u) before they are
// rounded to single precision: smooth in e (up to the fit's own steps at 1 and 8 MeV/u),
// for root finders.
// With lnT = ln(1.008 e) given, no logarithm is worked out above the scaling energy.
inline void EvaluateSmooth(const IonConstants& ion, const MaterialCache& mat,
                           const FitConditions& cond, double e, double& range, double& stopping,
                           const double* lnT = nullptr) {
  double unused = 0;
  HWY_NAMESPACE::FitLanes<Want::SmoothRangeAndStopping, ScalarLanes>(ion, mat, cond, e, range,
                                                                      stopping, unused, lnT);
}

inline double ExtensionShape(double x) { return HWY_NAMESPACE::ExtensionShapeLanes<ScalarLanes>(x); }
inline double ExtensionShapeSlope(double x) {
  return HWY_NAMESPACE::ExtensionShapeSlopeLanes<ScalarLanes>(x);
}

}  // namespace ravost::physics::detail
