// Two-body kinematics: centre-of-mass quantities per mass ratio, the angle sweep and
// the domain checks that keep every result finite.

#include "kintab/core/kinematics.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "common/charconv.h"

namespace kintab {

RatioKinematics ComputeRatioKinematics(double E1, double M1, double M2, int PrQ, double Z,
                                       double A, double Qgg, double R) {
  RatioKinematics k;
  k.R = R;
  k.E11 = E1 * M2 / (M1 + M2);
  k.M3 = (M1 + M2) * R / (R + 1);
  k.M4 = (M1 + M2) / (R + 1);
  k.TKES = 0;
  switch (PrQ) {
    case 0:
      k.TKER = k.E11;
      k.Q = 0;
      break;
    case 1: {
      // Systematics of the total kinetic energy; the cube root as exp(ln(A) / 3).
      const double cubeRootA = std::exp(std::log(A) * (1.0 / 3.0));
      k.TKES = 0.1065 * Z * Z / cubeRootA + 20.1;  // MeV
      // Scaled by the mass asymmetry: 4 M3 M4 / (M3 + M4)^2 is 1 for equal masses.
      k.TKER = k.TKES * 4 * k.M3 * k.M4 / ((k.M3 + k.M4) * (k.M3 + k.M4));
      k.Q = k.TKER - k.E11;
      break;
    }
    default:  // -1: the typed Q value
      k.Q = Qgg;
      k.TKER = k.E11 + k.Q;
      break;
  }
  // Body 3 takes the share M4 / (M3 + M4) of TKER, body 4 the share M3 / (M3 + M4).
  k.E31 = k.TKER / (R + 1);
  k.E41 = k.TKER * R / (R + 1);
  k.V31 = std::sqrt(2 * k.E31 / k.M3);
  k.V41 = std::sqrt(2 * k.E41 / k.M4);
  k.VCM = std::sqrt(2 * M1 * E1) / (M1 + M2);
  k.K3 = k.VCM / k.V31;
  k.K4 = k.VCM / k.V41;
  if (k.K3 < 1) {
    k.TETMAX = 180;
  } else if (k.K3 == 1) {
    k.TETMAX = 90;
  } else {
    // arcsin(1 / K3) in degrees, formed through the arctangent.
    const double x = k.V31 / k.VCM;
    k.TETMAX = std::atan(x / std::sqrt(1 - x * x)) * 180 / PI;
  }
  return k;
}

RatioKinematics ComputeRatioKinematics(const ReactionInput& in, double R) {
  return ComputeRatioKinematics(in.E1, in.M1, in.M2, in.PrQ, in.Z, in.A, in.Qgg, R);
}

std::optional<TableRow> ComputeRow(const RatioKinematics& k, double E1, double TET3, int SGN) {
  const double theta = TET3 * PI / 180;  // radians
  const double sinTheta = std::sin(theta);
  const double S = k.K3 * k.K3 * sinTheta * sinTheta;
  if (S >= 1) return std::nullopt;  // beyond the limiting angle
  TableRow row;
  row.TET3 = TET3;
  const double root = k.K3 * std::cos(theta) + SGN * std::sqrt(1 - S);
  row.E3 = k.E31 * root * root;
  const double v = std::sqrt(2 * row.E3 / k.M3);  // laboratory speed of body 3
  const double c = (v * std::cos(theta) - k.VCM) / k.V31;  // cos of the c.m. angle of body 3
  double s = 1 - c * c;
  if (s < 0) {
    // |c| a rounding above 1 (at TET3 = 0 the angle has its solution, c = +-1): no
    // centre-of-mass sine at all. A clearly negative s has no solution.
    if (-s >= kRoundingSine) return std::nullopt;
    s = 0;
  }
  double a = c == 0 ? PI / 2 : std::atan(std::sqrt(s) / std::fabs(c));
  if (c < 0) a = PI - a;
  row.TET31 = a * 180 / PI;
  const double phi = (180 - row.TET31) * PI / 180;  // c.m. angle of body 4, radians
  const double denominator = k.K4 + std::cos(phi);
  if (denominator == 0) {
    row.TET4 = 90;
  } else {
    const double t = std::sin(phi) / denominator;
    row.TET4 = std::atan(t) * 180 / PI;
    if (t < 0) row.TET4 += 180;
  }
  row.E4 = E1 + k.Q - row.E3;
  return row;
}

bool SweepAngles(const RatioKinematics& k, double E1, double step, int SGN,
                 const RowSink& sink) {
  // A running sum of steps, so a last angle equal to TETMAX in exact arithmetic may
  // land just above it and be left out.
  for (double TET3 = 0; TET3 <= k.TETMAX; TET3 += step) {
    const std::optional<TableRow> row = ComputeRow(k, E1, TET3, SGN);
    if (row && !sink(*row)) return false;
  }
  return true;
}

std::string ShortText(double value) {
  char buf[64];
  const auto result = nt::FormatShortest(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::string CheckParameters(const ReactionInput& in) {
  if (in.N > kMaxRatios) {
    return "N = " + std::to_string(in.N) + " is not allowed: at most " +
           std::to_string(kMaxRatios) + " mass ratios can be tabulated";
  }
  if (in.E1 < 0) {
    return "E1 = " + ShortText(in.E1) +
           " is not allowed: the projectile energy must be 0 MeV or more";
  }
  if (in.M1 <= 0) {
    return "M1 = " + ShortText(in.M1) + " is not allowed: the projectile mass must be positive";
  }
  if (in.M2 <= 0) {
    return "M2 = " + ShortText(in.M2) + " is not allowed: the target mass must be positive";
  }
  if (in.PrQ != 0 && in.PrQ != 1 && in.PrQ != -1) {
    return "PrQ = " + std::to_string(in.PrQ) +
           " is not allowed: PrQ must be 0 (no energy release), 1 (energy from Z and A) "
           "or -1 (a typed Q value)";
  }
  if (in.PrQ == 1 && in.A <= 0) {
    return "A = " + ShortText(in.A) + " is not allowed with PrQ = 1: A must be positive";
  }
  if (in.step <= 0) {
    return "step = " + ShortText(in.step) +
           " is not allowed: the angle step must be positive (degrees)";
  }
  if (180.0 + in.step == 180.0) {
    // The running sum of angles would stop growing before it reaches the limit.
    return "step = " + ShortText(in.step) +
           " is too small: the angle would never reach 180 degrees; use a larger step";
  }
  // The products of the typed values that every ratio uses.
  const std::string overflow = " overflows double precision; use smaller values";
  if (!std::isfinite(in.M1 + in.M2)) {
    return "M1 + M2 = " + ShortText(in.M1) + " + " + ShortText(in.M2) + overflow;
  }
  if (!std::isfinite(in.E1 * in.M2)) {
    return "E1 * M2 = " + ShortText(in.E1) + " * " + ShortText(in.M2) +
           " (in E11 = E1 M2 / (M1 + M2))" + overflow;
  }
  if (!std::isfinite(2 * in.M1 * in.E1)) {
    return "2 * M1 * E1 = 2 * " + ShortText(in.M1) + " * " + ShortText(in.E1) +
           " (in the speed of the centre of mass)" + overflow;
  }
  if (in.PrQ == 1 && !std::isfinite(0.1065 * in.Z * in.Z)) {
    return "Z * Z = " + ShortText(in.Z) + " * " + ShortText(in.Z) + " (in TKES)" + overflow;
  }
  if (in.PrQ == 0 && in.E1 == 0) {
    return "E1 = 0 is not allowed with PrQ = 0: it leaves no kinetic energy for the "
           "outgoing pair; E1 must be positive";
  }
  return {};
}

std::string CheckQgg(const ReactionInput& in) {
  const double E11 = in.E1 * in.M2 / (in.M1 + in.M2);
  const double TKER = E11 + in.Qgg;
  if (!std::isfinite(TKER)) {
    return "E11 + Qgg = " + ShortText(E11) + " + " + ShortText(in.Qgg) +
           " overflows double precision; use a smaller Qgg";
  }
  if (!(TKER > 0)) {
    return "Qgg = " + ShortText(in.Qgg) +
           " is not allowed: it leaves no kinetic energy for the outgoing pair; E11 + Qgg "
           "must be positive (E11 = " + ShortText(E11) + " MeV)";
  }
  return {};
}

std::string CheckRatio(const ReactionInput& in, int index, double R) {
  const std::string name = "R(" + std::to_string(index) + ") = " + ShortText(R);
  if (!(R > 0)) return name + " is not allowed: mass ratios must be positive";
  const RatioKinematics k = ComputeRatioKinematics(in, R);
  if (std::isfinite(k.TKER) && !(k.TKER > 0)) {
    return name + " is not allowed: it leaves no kinetic energy for the outgoing pair (TKER = " +
           ShortText(k.TKER) + " MeV)";
  }
  // Every quantity of the header, and the largest value each row formula can reach:
  // E3 <= E31 (K3 + 1)^2, |cos| of the centre-of-mass angle <= 2 K3 + 1, E4 = E1 + Q - E3.
  const double e3Max = k.E31 * (k.K3 + 1) * (k.K3 + 1);
  struct Named {
    const char* what;
    double value;
  };
  const Named quantities[] = {
      {"E11", k.E11}, {"M3", k.M3}, {"M4", k.M4}, {"TKES", k.TKES}, {"TKER", k.TKER},
      {"Q", k.Q}, {"E31", k.E31}, {"E41", k.E41}, {"V31", k.V31}, {"V41", k.V41},
      {"VCM", k.VCM}, {"K3 = VCM / V31", k.K3}, {"K4 = VCM / V41", k.K4},
      {"K3^2", k.K3 * k.K3}, {"K4 + 1", k.K4 + 1}, {"TETMAX", k.TETMAX},
      {"E3 at most E31 (K3 + 1)^2", e3Max}, {"2 E3 / M3", 2 * e3Max / k.M3},
      {"the laboratory speed of body 3", std::sqrt(2 * e3Max / k.M3) + k.VCM},
      {"E1 + Q", in.E1 + k.Q}, {"E4", in.E1 + k.Q - e3Max}};
  for (const Named& q : quantities) {
    if (!std::isfinite(q.value)) {
      return name + " cannot be tabulated with these values: " + q.what + " = " +
             ShortText(q.value) + " in double precision";
    }
  }
  if (!(k.V31 > 0)) {
    return name + " cannot be tabulated with these values: V31 = 0 in double precision (body 3 "
                  "has no speed in the centre of mass)";
  }
  if (std::isfinite(in.step) && in.step > 0) {
    const double rows = std::floor(k.TETMAX / in.step) + 1;
    if (rows > kMaxRowsPerSweep) {
      return "step = " + ShortText(in.step) + " is too small: " + ShortText(rows) +
             " rows per sweep for R(" + std::to_string(index) + ") (TETMAX = " +
             ShortText(k.TETMAX) + " degrees); at most " + std::to_string(kMaxRowsPerSweep);
    }
  }
  return {};
}

}  // namespace kintab
