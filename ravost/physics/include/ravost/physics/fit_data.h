// Coefficients of the proton range-energy fit and of the shell correction.
#pragma once

namespace ravost::physics {

// Proton range in g/cm^2 of a proton of kinetic energy T (MeV) in a material of mean
// excitation energy I (eV):
//   R_p = scale * (A/Z)eff * exp(sum_q sum_p c(q, p) (ln I)^q (ln T)^p),
// both sums over 0..order-1.
struct RangeFitSet {
  int order;       // number of powers of ln I and of ln T used
  double scale;    // s
  float c[4][4];   // c[q][p]: q the power of ln I, p the power of ln T

  constexpr float operator()(int q, int p) const { return c[q][p]; }
};

// Energy per nucleon E < 1 MeV/u.
inline constexpr RangeFitSet RangeFitLow{
    4, 1.0,
    {{-8.725f, 1.8797f, 0.74192f, 0.752005f},
     {0.8309f, 0.11139f, -0.528805f, -0.5558937f},
     {-0.13396f, -0.064808f, 0.1264232f, 0.12843119f},
     {0.012625f, 0.0054043f, -0.00934142f, -0.009306336f}}};

// 1 <= E < 8 MeV/u; only the 3 x 3 block is used.
inline constexpr RangeFitSet RangeFitMid{
    3, 0.001,
    {{-0.75265f, 2.5398f, -0.24598f, 0.0f},
     {0.073736f, -0.312f, 0.11548f, 0.0f},
     {0.040556f, 0.018664f, -0.0099661f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.0f}}};

// E >= 8 MeV/u.
inline constexpr RangeFitSet RangeFitHigh{
    4, 1.0,
    {{-8.0155f, 1.8371f, 0.045233f, -0.0059898f},
     {0.36916f, -0.01452f, -0.00095873f, -0.00052315f},
     {-0.014307f, -0.030142f, 0.0071303f, -0.00033802f},
     {0.0034718f, 0.0023603f, -0.00068538f, 0.000039405f}}};

// The fit set for energy per nucleon e (MeV/u).
constexpr const RangeFitSet& RangeFitFor(float e) {
  return e < 1.0f ? RangeFitLow : (e < 8.0f ? RangeFitMid : RangeFitHigh);
}

// Shell correction of an element of I-value I (eV) for an ion with eta^2 = beta^2 gamma^2:
//   C(I, eta) = sum_{i=1..2} sum_{j=1..3} a(i, j) eta^(-2j) I^(i+1).
struct ShellCoefficientTable {
  float a[2][3];

  // 1-based: i = 1..2, j = 1..3.
  constexpr float operator()(int i, int j) const { return a[i - 1][j - 1]; }
};

inline constexpr ShellCoefficientTable ShellCoefficients{
    {{4.22377e-07f, 3.04043e-08f, -3.8106e-10f},
     {3.858019e-09f, -1.667989e-10f, 1.57955e-12f}}};

}  // namespace ravost::physics
