// The range-fit model's energy-dependent work, written once for any number of lanes:
// the scalar query (lanes are plain doubles, see fit_kernel.h) and the vectorised query
// over an array of energies (lanes are Highway vectors, see fit_array.cpp) run the same
// expressions in the same order; they differ in how the exponentials and the logarithms
// are worked out (each to a few units in the last place of a double) and where a target
// fuses a multiply and an add.
//
// This header is compiled once per SIMD target (Highway's foreach_target re-includes it),
// hence the include guard that toggles.
#if defined(RAVOST_PHYSICS_FIT_KERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef RAVOST_PHYSICS_FIT_KERNEL_INL_H_
#undef RAVOST_PHYSICS_FIT_KERNEL_INL_H_
#else
#define RAVOST_PHYSICS_FIT_KERNEL_INL_H_
#endif

#include <hwy/highway.h>
#include <cstdint>

#include "ravost/physics/detail/fit_model.h"

HWY_BEFORE_NAMESPACE();
namespace ravost::physics::detail::HWY_NAMESPACE {

// K Highway vectors of tag D worked on side by side: every operation of the kernel is
// issued for all K before the next one, so the long chains of one vector (a logarithm,
// an exponential, a division, one after the other) overlap with those of the others.
template <class D, int K>
struct Multi {
  hwy::HWY_NAMESPACE::Vec<D> v[K];
};
template <class D, int K>
struct MultiMask {
  hwy::HWY_NAMESPACE::Mask<D> m[K];
};

#define RAVOST_MULTI_BINARY(op)                                                        \
  template <class D, int K>                                                            \
  HWY_INLINE Multi<D, K> operator op(const Multi<D, K>& a, const Multi<D, K>& b) {      \
    Multi<D, K> r;                                                                     \
    for (int i = 0; i < K; ++i) r.v[i] = a.v[i] op b.v[i];                             \
    return r;                                                                          \
  }
RAVOST_MULTI_BINARY(+)
RAVOST_MULTI_BINARY(-)
RAVOST_MULTI_BINARY(*)
RAVOST_MULTI_BINARY(/)
#undef RAVOST_MULTI_BINARY

#define RAVOST_MULTI_COMPARE(op)                                                        \
  template <class D, int K>                                                             \
  HWY_INLINE MultiMask<D, K> operator op(const Multi<D, K>& a, const Multi<D, K>& b) {   \
    MultiMask<D, K> r;                                                                  \
    for (int i = 0; i < K; ++i) r.m[i] = a.v[i] op b.v[i];                              \
    return r;                                                                           \
  }
RAVOST_MULTI_COMPARE(<)
RAVOST_MULTI_COMPARE(<=)
RAVOST_MULTI_COMPARE(>)
#undef RAVOST_MULTI_COMPARE

// The exponential and the logarithm of the vector query. Highway's Exp and Log serve
// every double (subnormals, overflow, each logarithm with its own division); the
// model's arguments are all normal and of moderate size (exponents between about -130
// and 20, logarithms of 0.1 to 1e9), which allows a shorter reduction, and the two
// logarithms of a query share one division. Both are within a few units in the last
// place of a double, as Highway's are.

// e^x for |x| < 700: x = n ln 2 + r with |r| <= ln2 / 2, e^r from its series to r^11
// (the next term is below 7e-15 of the result), 2^n added to the exponent's bits.
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> ExpNormal(D d, hwy::HWY_NAMESPACE::Vec<D> x) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToUnsigned<D> du;
  constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer, kept in the low bits
  const auto shifted = hn::MulAdd(x, hn::Set(d, 0x1.71547652b82fep0), hn::Set(d, kShift));
  const auto n = hn::Sub(shifted, hn::Set(d, kShift));
  auto r = hn::NegMulAdd(n, hn::Set(d, 0x1.62e42feep-1), x);  // ln 2, its first 32 bits
  r = hn::NegMulAdd(n, hn::Set(d, 0x1.a39ef35793c76p-33), r);  // and the rest
  const auto r2 = hn::Mul(r, r);
  const auto r4 = hn::Mul(r2, r2);
  auto pair = [&](double c0, double c1) { return hn::MulAdd(r, hn::Set(d, c1), hn::Set(d, c0)); };
  const auto q0 = hn::MulAdd(r2, pair(1.0 / 2, 1.0 / 6), pair(1.0, 1.0));
  const auto q1 = hn::MulAdd(r2, pair(1.0 / 720, 1.0 / 5040), pair(1.0 / 24, 1.0 / 120));
  const auto q2 = hn::MulAdd(r2, pair(1.0 / 3628800, 1.0 / 39916800), pair(1.0 / 40320, 1.0 / 362880));
  const auto p = hn::MulAdd(r4, hn::MulAdd(r4, q2, q1), q0);
  return hn::BitCast(d, hn::Add(hn::BitCast(du, p), hn::ShiftLeft<52>(hn::BitCast(du, shifted))));
}

// For a normal x > 0: x = 2^k (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)) (f exact), k as
// a double.
template <class D>
HWY_INLINE void LogReduce(D d, hwy::HWY_NAMESPACE::Vec<D> x, hwy::HWY_NAMESPACE::Vec<D>& k,
                          hwy::HWY_NAMESPACE::Vec<D>& f) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToUnsigned<D> du;
  constexpr std::uint64_t kSqrtHalf = 0x3fe6a09e667f3bcdu;  // the bits of sqrt(1/2)
  const auto u = hn::Add(hn::BitCast(du, x), hn::Set(du, 0x3ff0000000000000u - kSqrtHalf));
  // The exponent's bits as the low bits of 2^52, so that a subtraction gives k.
  k = hn::Sub(hn::BitCast(d, hn::Or(hn::ShiftRight<52>(u), hn::Set(du, 0x4330000000000000u))),
              hn::Set(d, 0x1p52 + 1023.0));
  const auto m = hn::Add(hn::And(u, hn::Set(du, 0x000fffffffffffffu)), hn::Set(du, kSqrtHalf));
  f = hn::Sub(hn::BitCast(d, m), hn::Set(d, 1.0));
}

// k ln 2 + ln(1 + f) with s = f / (2 + f): ln(1 + f) = 2 atanh(s), s^2 <= 0.0295, from its
// series to s^17 (the next term is below 4e-16 of the result).
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> LogFinish(D d, hwy::HWY_NAMESPACE::Vec<D> k,
                                                hwy::HWY_NAMESPACE::Vec<D> s) {
  namespace hn = hwy::HWY_NAMESPACE;
  const auto z = hn::Mul(s, s);
  const auto z2 = hn::Mul(z, z);
  const auto z4 = hn::Mul(z2, z2);
  auto pair = [&](double c0, double c1) { return hn::MulAdd(z, hn::Set(d, c1), hn::Set(d, c0)); };
  const auto q0 = hn::MulAdd(z2, pair(1.0 / 5, 1.0 / 7), pair(1.0, 1.0 / 3));
  const auto q1 = hn::MulAdd(z2, pair(1.0 / 13, 1.0 / 15), pair(1.0 / 9, 1.0 / 11));
  const auto p = hn::MulAdd(z4, hn::MulAdd(z4, hn::Set(d, 1.0 / 17), q1), q0);
  return hn::MulAdd(k, hn::Set(d, 0x1.62e42fefa39efp-1), hn::Mul(hn::Add(s, s), p));
}

// ln x for a normal x > 0.
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> LogNormal(D d, hwy::HWY_NAMESPACE::Vec<D> x) {
  namespace hn = hwy::HWY_NAMESPACE;
  hn::Vec<D> k, f;
  LogReduce(d, x, k, f);
  return LogFinish(d, k, hn::Div(f, hn::Add(hn::Set(d, 2.0), f)));
}

// ln x and ln y for normal x, y > 0, with one division: f1 / (2 + f1) and f2 / (2 + f2)
// from 1 / ((2 + f1) (2 + f2)).
template <class D>
HWY_INLINE void LogNormalPair(D d, hwy::HWY_NAMESPACE::Vec<D> x, hwy::HWY_NAMESPACE::Vec<D> y,
                              hwy::HWY_NAMESPACE::Vec<D>& lnX, hwy::HWY_NAMESPACE::Vec<D>& lnY) {
  namespace hn = hwy::HWY_NAMESPACE;
  hn::Vec<D> kx, fx, ky, fy;
  LogReduce(d, x, kx, fx);
  LogReduce(d, y, ky, fy);
  const auto two = hn::Set(d, 2.0);
  const auto dx = hn::Add(two, fx), dy = hn::Add(two, fy);
  const auto q = hn::Div(hn::Set(d, 1.0), hn::Mul(dx, dy));
  lnX = LogFinish(d, kx, hn::Mul(hn::Mul(fx, dy), q));
  lnY = LogFinish(d, ky, hn::Mul(hn::Mul(fy, dx), q));
}

// Lanes as K Highway vectors of doubles of tag D.
template <class D, int K>
struct VectorLanes {
  using V = Multi<D, K>;
  using M = MultiMask<D, K>;
  template <class F>
  static HWY_INLINE V Map(const V& x, const F& f) {
    V r;
    for (int i = 0; i < K; ++i) r.v[i] = f(x.v[i]);
    return r;
  }
  static HWY_INLINE V Set(double x) {
    V r;
    for (int i = 0; i < K; ++i) r.v[i] = hwy::HWY_NAMESPACE::Set(D(), x);
    return r;
  }
  static HWY_INLINE V Select(const M& m, const V& yes, const V& no) {
    V r;
    for (int i = 0; i < K; ++i) r.v[i] = hwy::HWY_NAMESPACE::IfThenElse(m.m[i], yes.v[i], no.v[i]);
    return r;
  }
  // Select of two values that need working out: both are (lanes differ).
  template <class Yes, class No>
  static HWY_INLINE V Choose(const M& m, const Yes& yes, const No& no) {
    return Select(m, yes(), no());
  }
  // One of three values by the fit set of each lane (low, else mid, else high).
  static HWY_INLINE V PickSet(const M& low, const M& mid, double vLow, double vMid, double vHigh) {
    return Select(low, Set(vLow), Select(mid, Set(vMid), Set(vHigh)));
  }
  // Values at the scaling energy taken down to e0 below it: by e0 / 0.1 as one factor
  // (the scalar path divides each value, which may differ in the last bit of a double).
  static HWY_INLINE V ScaleBack(const M& scaled, const V& v, const V& e0) {
    return Select(scaled, RoundToFloat(v * (e0 * Set(10.0))), v);
  }
  static HWY_INLINE V Sqrt(const V& x) {
    return Map(x, [](auto v) { return hwy::HWY_NAMESPACE::Sqrt(v); });
  }
  static HWY_INLINE V Exp(const V& x) {
    return Map(x, [](auto v) { return ExpNormal(D(), v); });
  }
  static HWY_INLINE V Log(const V& x) {
    return Map(x, [](auto v) { return LogNormal(D(), v); });
  }
  // l = ln T (T = t, lnT is never given here) and, for REL, ln of the largest energy
  // transfer to an electron, 1022000 beta^2 gamma^2 eV, the two with one division.
  template <bool kRel>
  static HWY_INLINE void LnTransfers(const V& t, const V& /*tau*/, const V& eta2, const M& /*scaled*/,
                                     const V* /*lnT*/, V& l, V& lnTMax) {
    if constexpr (kRel) {
      const V top = Set(1022000.0) * eta2;
      for (int i = 0; i < K; ++i) LogNormalPair(D(), t.v[i], top.v[i], l.v[i], lnTMax.v[i]);
    } else {
      l = Log(t);
    }
  }
  // The value rounded to single precision, as the model stores it.
  static HWY_INLINE V RoundToFloat(const V& x) {
    return Map(x, [](auto v) {
      namespace hn = hwy::HWY_NAMESPACE;
      const hn::Rebind<float, D> df;
      return hn::PromoteTo(D(), hn::DemoteTo(df, v));
    });
  }
};

// The range-extension shape as a function of x = 137 beta / Z, in the nested form of its
// pieces, and its derivative (the pieces of the derivative do not quite meet).
template <class L, class V>
HWY_INLINE V ExtensionShapeLanes(V x) {
  auto p1 = [&] { return (L::Set(0.1285) * x + L::Set(0.05252)) * x - L::Set(0.00006); };
  auto p2 = [&] {
    return ((L::Set(0.07171) - L::Set(0.02723) * x) * x + L::Set(0.07355)) * x - L::Set(0.00185);
  };
  auto p3 = [&] {
    return (L::Set(0.3323) - (L::Set(0.1234) - L::Set(0.0153) * x) * x) * x - L::Set(0.0793);
  };
  auto p4 = [&] { return L::Set(0.22); };
  return L::Choose(x <= L::Set(0.2), p1, [&] {
    return L::Choose(x <= L::Set(2.0), p2, [&] { return L::Choose(x <= L::Set(3.0), p3, p4); });
  });
}

template <class L, class V>
HWY_INLINE V ExtensionShapeSlopeLanes(V x) {
  auto p1 = [&] { return L::Set(0.257) * x + L::Set(0.05252); };
  auto p2 = [&] { return (L::Set(0.14342) - L::Set(0.08169) * x) * x + L::Set(0.07355); };
  auto p3 = [&] { return L::Set(0.3323) - (L::Set(0.2468) - L::Set(0.0459) * x) * x; };
  auto p4 = [&] { return L::Set(0.0); };
  return L::Choose(x <= L::Set(0.2), p1, [&] {
    return L::Choose(x <= L::Set(2.0), p2, [&] { return L::Choose(x <= L::Set(3.0), p3, p4); });
  });
}

// Range, and as asked stopping power and REL, at energies per nucleon e (MeV/u, every lane
// > 0 and finite). Each output is the single-precision value the model stores, held in a
// double. Below kScalingEnergy the values at it are scaled linearly. A caller that knows
// ln T = ln(1.008 e) already (a root finder stepping in ln E) passes it as lnT.
template <Want kWant, class L, class V>
HWY_INLINE void FitLanes(const IonConstants& ion, const MaterialCache& mat,
                         const FitConditions& cond, V e0, V& range, V& stopping, V& rel,
                         const V* lnT = nullptr) {
  constexpr bool kStopping = kWant != Want::Range;
  constexpr bool kRel = kWant == Want::All;
  constexpr bool kRound = kWant != Want::SmoothRangeAndStopping;
  auto store = [](const V& v) { return kRound ? L::RoundToFloat(v) : v; };
  const V scaling = L::Set(kScalingEnergy);
  const auto scaled = e0 < scaling;
  const V e = L::Select(scaled, scaling, e0);  // results scale linearly below 0.1 MeV/u

  // Proton of the same velocity, kinetic energy T (MeV).
  const V t = L::Set(1.008) * e;
  // With gamma = tau + 1, beta^2 gamma^2 = tau (tau + 2).
  const V tau = t * L::Set(1.0 / 931.141);
  const V gamma = tau + L::Set(1.0);
  const V eta2 = tau * (tau + L::Set(2.0));  // beta^2 gamma^2
  // l = ln T, and for REL ln of the largest energy transfer to an electron,
  // T_max = 1022000 beta^2 gamma^2 eV.
  V l, lnTMax;
  L::template LnTransfers<kRel>(t, tau, eta2, scaled, lnT, l, lnTMax);

  // Proton range from the fit: exp of a polynomial in ln T whose coefficients already
  // hold the powers of ln I; the set follows the energy per nucleon.
  const auto low = e < L::Set(1.0);
  const auto mid = e < L::Set(8.0);
  auto coefficient = [&](std::size_t p) {
    return L::PickSet(low, mid, mat.fitPolynomial[0][p], mat.fitPolynomial[1][p],
                      mat.fitPolynomial[2][p]);
  };
  const V b0 = coefficient(0), b1 = coefficient(1), b2 = coefficient(2), b3 = coefficient(3);
  const V scale =
      L::PickSet(low, mid, mat.fitScaleAOverZ[0], mat.fitScaleAOverZ[1], mat.fitScaleAOverZ[2]);
  const V g = ((b3 * l + b2) * l + b1) * l + b0;
  const V rp = L::Exp(g) * scale;  // g/cm^2

  // One division gives 1/T, 1/gamma and 1/(beta^2 gamma^2) together.
  const V common = L::Set(1.0) / (t * gamma * eta2);
  const V invGamma = common * t * eta2;
  const V invGamma2 = invGamma * invGamma;
  const V beta2 = eta2 * invGamma2;
  const V beta = L::Sqrt(beta2);

  // Range extension for the lower effective charge at low velocity.
  const V x = beta * L::Set(ion.xFactor);  // 137 beta / Z
  const V dr = ExtensionShapeLanes<L>(x) * L::Set(ion.extensionFactor) * L::Set(mat.extensionFactor);

  V r = store((rp + dr) * L::Set(ion.rangeFactor));  // mg/cm^2
  if (cond.micrometre) r = store(L::Set(10.0) * r / L::Set(cond.density));
  auto scaleBack = [&](const V& v) {
    if constexpr (kRound) {
      return L::ScaleBack(scaled, v, e0);
    } else {
      return L::Select(scaled, v * e0 / L::Set(0.1), v);
    }
  };
  range = scaleBack(r);

  if constexpr (kStopping) {
    const V invT = common * gamma * eta2;
    const V invEta2 = common * t * gamma;
    const V invBeta2 = gamma * gamma * invEta2;
    const V invBeta = beta * invBeta2;
    const V dg = (L::Set(3.0) * b3 * l + L::Set(2.0) * b2) * l + b1;  // dG/d(ln T)
    const V drp = rp * dg * invT;
    const V ddr = ExtensionShapeSlopeLanes<L>(x) * L::Set(ion.extensionSlopeFactor) *
                  L::Set(mat.extensionSlopeFactor) * invGamma2 * invGamma *
                  L::Set(1.0 / 938.59) * invBeta;
    const V s = store(L::Set(ion.stoppingFactor) / (ddr + drp));  // MeV/(mg/cm^2)
    stopping = scaleBack(s);

    if constexpr (kRel) {
      // Barkas effective charge Z (1 - exp(-125 beta / Z^(2/3))); beyond an exponent of
      // 40 the exponential is below half a unit in the last place of 1.
      const V barkas = L::Set(ion.barkasFactor) * beta;
      const V z = L::Set(ion.z);
      const V zEff = L::Choose(barkas > L::Set(40.0), [&] { return z; },
                               [&] { return z * (L::Set(1.0) - L::Exp(L::Set(0.0) - barkas)); });
      const V u = invEta2;  // 1 / eta^2
      const V shellOverZ =
          ((L::Set(mat.shell[2]) * u + L::Set(mat.shell[1])) * u + L::Set(mat.shell[0])) * u;
      const V k = L::Set(mat.betheFactor) * zEff * zEff * invBeta2;
      const V lnOmega = L::Set(cond.lnOmega);
      const V high = k * (lnTMax - lnOmega - beta2);
      const V lowPart = L::Set(2.0) * k * (lnOmega - L::Set(mat.lnMeanExcitation) - shellOverZ);
      const V sMinus = s - high;
      const V relBethe = high + lowPart;
      // Omega at or above the largest transfer: everything is below omega. Otherwise the
      // smaller of the Bethe value and S less the loss above omega; a negative Bethe
      // value gives way to S - high, and when even that is negative (the loss above
      // omega exceeds the whole stopping power of slow heavy ions in heavy materials)
      // nothing is left below omega.
      const V zero = L::Set(0.0);
      const V roundedMinus = L::RoundToFloat(sMinus);
      V rl = L::Select(high <= zero, s,
                       L::RoundToFloat(L::Select(relBethe - sMinus > zero, sMinus, relBethe)));
      rl = L::Select(rl < zero, roundedMinus, rl);
      rl = L::Select(rl < zero, zero, rl);
      rel = scaleBack(rl);
    }
  }
}

}  // namespace ravost::physics::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // include guard
