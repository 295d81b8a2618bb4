#include "kintab/core/kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kintab::ComputeRatioKinematics;
using kintab::ComputeRow;
using kintab::RatioKinematics;
using kintab::ReactionInput;
using kintab::TableRow;

ReactionInput Input(double E1, double M1, double M2, int PrQ, double Z, double A, double step,
                    double Qgg = 0) {
  ReactionInput in;
  in.N = 1;
  in.E1 = E1;
  in.M1 = M1;
  in.M2 = M2;
  in.PrQ = static_cast<std::int16_t>(PrQ);
  in.Z = Z;
  in.A = A;
  in.step = step;
  in.Qgg = Qgg;
  return in;
}

std::vector<TableRow> Sweep(const RatioKinematics& k, const ReactionInput& in, int SGN) {
  std::vector<TableRow> rows;
  kintab::SweepAngles(k, in.E1, in.step, SGN, [&](const TableRow& r) {
    rows.push_back(r);
    return true;
  });
  return rows;
}

// Cases over the three ways of finding TKER and both sides of K3 = 1.
struct Case {
  const char* name;
  ReactionInput in;
  double R;
  bool twoSweeps;  // K3 > 1
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KinematicsCase : public ::testing::TestWithParam<Case> {};

TEST_P(KinematicsCase, ConservesEnergyAndMassAndOrdersTheSweeps) {
  const Case& c = GetParam();
  const RatioKinematics k = ComputeRatioKinematics(c.in, c.R);
  const double tol = 1e-9 * (c.in.E1 + std::fabs(k.Q) + 1);

  EXPECT_NEAR(k.M3 + k.M4, c.in.M1 + c.in.M2, 1e-12 * (c.in.M1 + c.in.M2));
  EXPECT_NEAR(k.M3 / k.M4, c.R, 1e-12 * c.R);
  EXPECT_NEAR(k.E31 + k.E41, k.TKER, tol);
  EXPECT_NEAR(k.E11 + k.Q, k.TKER, tol);
  EXPECT_NEAR(k.E31 * k.M3, k.E41 * k.M4, tol * (k.M3 + k.M4));  // equal and opposite momenta
  EXPECT_EQ(k.K3 > 1, c.twoSweeps);
  if (c.in.PrQ != 1) {
    EXPECT_EQ(k.TKES, 0.0);
  }

  const std::vector<TableRow> first = Sweep(k, c.in, +1);
  ASSERT_FALSE(first.empty());
  for (const TableRow& r : first) {
    EXPECT_NEAR(r.E3 + r.E4, c.in.E1 + k.Q, tol) << "TET3 " << r.TET3;
    EXPECT_GE(r.TET4, 0.0);
    EXPECT_LE(r.TET4, 180.0);
    EXPECT_GE(r.TET31, 0.0);
    EXPECT_LE(r.TET31, 180.0);
    EXPECT_LE(r.TET3, k.TETMAX);
  }
  for (std::size_t i = 1; i < first.size(); ++i) {
    EXPECT_GT(first[i].TET3, first[i - 1].TET3);
    EXPECT_GT(first[i].TET31, first[i - 1].TET31) << "TET3 " << first[i].TET3;
  }
  if (!c.twoSweeps) {
    EXPECT_EQ(k.TETMAX, k.K3 == 1 ? 90.0 : 180.0);
    return;
  }
  // K3 > 1: the limiting angle is arcsin(1 / K3) (with the five-decimal PI both ways);
  // the second branch has the smaller E3 and the larger c.m. angle at every angle.
  EXPECT_NEAR(k.TETMAX * kintab::PI / 180, std::asin(1 / k.K3), 1e-12);
  const std::vector<TableRow> second = Sweep(k, c.in, -1);
  ASSERT_GE(second.size() + 1, first.size());  // only the row at 0 may be dropped by rounding
  std::size_t paired = 0;
  for (const TableRow& b : second) {
    EXPECT_NEAR(b.E3 + b.E4, c.in.E1 + k.Q, tol);
    for (const TableRow& a : first) {
      if (a.TET3 != b.TET3) continue;
      ++paired;
      EXPECT_LT(b.E3, a.E3) << "TET3 " << a.TET3;
      EXPECT_GT(b.TET31, a.TET31) << "TET3 " << a.TET3;
    }
  }
  EXPECT_GE(paired + 1, first.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinematicsCase,
    ::testing::Values(
        Case{"ElasticLightOnHeavy", Input(100, 12, 197, 0, 85, 209, 10), 12.0 / 197.0, false},
        Case{"ElasticHeavyOnLight", Input(50, 20, 12, 0, 16, 32, 5), 20.0 / 12.0, true},
        Case{"EqualMasses", Input(50, 20, 12, 0, 16, 32, 5), 1.0, true},
        Case{"SystematicsSymmetric", Input(30, 4, 232, 1, 92, 236, 10), 1.0, false},
        Case{"SystematicsAsymmetric", Input(30, 4, 232, 1, 92, 236, 10), 0.6, false},
        Case{"TypedQ", Input(30, 4, 12, -1, 8, 16, 15, -2.5), 1.0 / 3.0, false},
        Case{"TypedQHeavyResidue", Input(30, 4, 12, -1, 8, 16, 3, -2.5), 3.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Kinematics, ElasticScatteringGivesBackTheProjectile) {
  // PrQ = 0 and R = M1/M2: K3 = M1/M2, and at TET3 = 0 body 3 keeps the whole energy.
  const ReactionInput in = Input(100, 12, 197, 0, 85, 209, 10);
  const RatioKinematics k = ComputeRatioKinematics(in, 12.0 / 197.0);
  EXPECT_NEAR(k.K3, 12.0 / 197.0, 1e-12);
  EXPECT_EQ(k.Q, 0.0);
  EXPECT_NEAR(k.E11, 100.0 * 197 / 209, 1e-12);
  const auto row = ComputeRow(k, in.E1, 0, +1);
  ASSERT_TRUE(row.has_value());
  EXPECT_NEAR(row->E3, 100.0, 1e-9);
  EXPECT_NEAR(row->E4, 0.0, 1e-9);
  EXPECT_NEAR(row->TET31, 0.0, 1e-5);  // arccos near 1 magnifies rounding
}

TEST(Kinematics, EqualMassesShareEverything) {
  const RatioKinematics k = ComputeRatioKinematics(Input(50, 20, 12, 0, 16, 32, 5), 1.0);
  EXPECT_EQ(k.M3, k.M4);
  EXPECT_EQ(k.E31, k.E41);
  EXPECT_EQ(k.K3, k.K4);
}

TEST(Kinematics, SystematicsFormulaAndItsQ) {
  // TKES = 0.1065 Z^2 / A^(1/3) + 20.1 MeV; for Z = 92, A = 236: 0.1065 * 8464 / 6.17966
  // + 20.1 = 165.966; symmetric split keeps all of it, R = 0.6 keeps 4 * 0.375 * 0.625.
  const ReactionInput in = Input(30, 4, 232, 1, 92, 236, 10);
  const RatioKinematics sym = ComputeRatioKinematics(in, 1.0);
  EXPECT_NEAR(sym.TKES, 0.1065 * 92 * 92 / std::cbrt(236.0) + 20.1, 1e-9);
  EXPECT_NEAR(sym.TKES, 165.966, 1e-3);
  EXPECT_NEAR(sym.TKER, sym.TKES, 1e-9);
  EXPECT_NEAR(sym.Q, sym.TKER - sym.E11, 1e-12);
  const RatioKinematics asym = ComputeRatioKinematics(in, 0.6);
  EXPECT_NEAR(asym.TKER, sym.TKES * 4 * 0.375 * 0.625, 1e-9);
  // A small TKES below the energy brought in gives a negative Q.
  const RatioKinematics low = ComputeRatioKinematics(Input(200, 4, 12, 1, 1, 16, 10), 1.0);
  EXPECT_LT(low.Q, 0.0);
  EXPECT_NEAR(low.Q, low.TKER - low.E11, 1e-12);
}

TEST(Kinematics, TypedQ) {
  const RatioKinematics k = ComputeRatioKinematics(Input(30, 4, 12, -1, 8, 16, 15, -2.5), 3.0);
  EXPECT_EQ(k.Q, -2.5);
  EXPECT_NEAR(k.TKER, 30.0 * 12 / 16 - 2.5, 1e-12);
}

TEST(Kinematics, LimitingAngleOfTheTwoBranches) {
  // Heavy on light, elastic: sin(TETMAX) = M2/M1.
  const ReactionInput in = Input(50, 20, 12, 0, 16, 32, 5);
  const RatioKinematics k = ComputeRatioKinematics(in, 20.0 / 12.0);
  EXPECT_NEAR(std::sin(k.TETMAX * kintab::PI / 180), 12.0 / 20.0, 1e-12);
  // At TETMAX S reaches 1: no row on either branch just above it.
  EXPECT_FALSE(ComputeRow(k, in.E1, k.TETMAX + 1e-9, +1).has_value());
  EXPECT_FALSE(ComputeRow(k, in.E1, k.TETMAX + 1e-9, -1).has_value());
  // Below it the branches meet as the angle approaches the limit.
  const auto a = ComputeRow(k, in.E1, k.TETMAX - 1e-7, +1);
  const auto b = ComputeRow(k, in.E1, k.TETMAX - 1e-7, -1);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->E3, b->E3, 1e-2);
}

TEST(Kinematics, ExactlyOneGivesNinetyDegrees) {
  // K3 = 1: M1 = M2 elastic with equal outgoing masses.
  const RatioKinematics k = ComputeRatioKinematics(Input(10, 1, 1, 0, 1, 2, 30), 1.0);
  ASSERT_EQ(k.K3, 1.0);
  EXPECT_EQ(k.TETMAX, 90.0);
}

TEST(Kinematics, ForwardCentreOfMassAngleSendsBody4ForwardOrBackward) {
  // TET31 = 0 gives phi = PI, whose sine is small but not zero.
  // K4 > 1 (light on heavy, elastic): TET4 close to 0; K4 < 1: close to 180.
  const ReactionInput in = Input(100, 12, 197, 0, 85, 209, 10);
  const RatioKinematics fast = ComputeRatioKinematics(in, 0.0609);
  ASSERT_GT(fast.K4, 1.0);
  const auto r1 = ComputeRow(fast, in.E1, 0, +1);
  ASSERT_TRUE(r1.has_value());
  EXPECT_LT(r1->TET31, 1e-4);
  EXPECT_LT(r1->TET4, 5.0);
  const ReactionInput in2 = Input(30, 4, 12, -1, 8, 16, 3, -2.5);
  const RatioKinematics slow = ComputeRatioKinematics(in2, 3.0);
  ASSERT_LT(slow.K4, 1.0);
  const auto r2 = ComputeRow(slow, in2.E1, 0, +1);
  ASSERT_TRUE(r2.has_value());
  EXPECT_LT(r2->TET31, 1e-4);
  EXPECT_GT(r2->TET4, 175.0);
  EXPECT_LE(r2->TET4, 180.0);
}

TEST(Kinematics, SweepIsARunningSumAndStopsWhenTheSinkFails) {
  // 0.1 summed 1800 times is not exactly 180: the running sum decides the last row.
  const ReactionInput in = Input(100, 12, 197, 0, 85, 209, 0.1);
  const RatioKinematics k = ComputeRatioKinematics(in, 0.0609);
  double sum = 0;
  int expected = 0;
  for (; sum <= 180; sum += 0.1) ++expected;
  EXPECT_EQ(static_cast<int>(Sweep(k, in, +1).size()), expected);
  int calls = 0;
  EXPECT_FALSE(kintab::SweepAngles(k, in.E1, in.step, +1, [&](const TableRow&) {
    return ++calls < 3;
  }));
  EXPECT_EQ(calls, 3);
}

// Refused values: each check names the value and what is allowed.
struct Refusal {
  const char* name;
  ReactionInput in;
  int stage;  // 0: the eight numbers, 1: Qgg, 2: R(1)
  double R;
  const char* mentions;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class DomainCheck : public ::testing::TestWithParam<Refusal> {};

TEST_P(DomainCheck, IsRefusedWithAMessage) {
  const Refusal& c = GetParam();
  std::string message;
  if (c.stage == 0) message = kintab::CheckParameters(c.in);
  if (c.stage == 1) {
    ASSERT_EQ(kintab::CheckParameters(c.in), "");
    message = kintab::CheckQgg(c.in);
  }
  if (c.stage == 2) {
    ASSERT_EQ(kintab::CheckParameters(c.in), "");
    message = kintab::CheckRatio(c.in, 1, c.R);
  }
  EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomainCheck,
    ::testing::Values(
        Refusal{"NAboveTen", [] { auto i = Input(100, 12, 197, 0, 85, 209, 10); i.N = 11; return i; }(), 0, 1, "N = 11"},
        Refusal{"NegativeE1", Input(-1, 12, 197, 0, 85, 209, 10), 0, 1, "E1 = -1"},
        Refusal{"ZeroM1", Input(100, 0, 197, 0, 85, 209, 10), 0, 1, "M1 = 0"},
        Refusal{"NegativeM2", Input(100, 12, -197, 0, 85, 209, 10), 0, 1, "M2 = -197"},
        Refusal{"PrQTwo", Input(100, 12, 197, 2, 85, 209, 10), 0, 1, "PrQ = 2"},
        Refusal{"ANotPositive", Input(100, 12, 197, 1, 85, 0, 10), 0, 1, "A = 0"},
        Refusal{"StepZero", Input(100, 12, 197, 0, 85, 209, 0), 0, 1, "step = 0"},
        Refusal{"StepNegative", Input(100, 12, 197, 0, 85, 209, -5), 0, 1, "step = -5"},
        Refusal{"StepTooSmallToAdvance", Input(100, 12, 197, 0, 85, 209, 1e-15), 0, 1, "step = 1e-15"},
        Refusal{"NoEnergyWithoutRelease", Input(0, 12, 197, 0, 85, 209, 10), 0, 1, "E1 = 0"},
        Refusal{"QggTakesAllEnergy", Input(100, 12, 197, -1, 85, 209, 10, -94.26), 1, 1, "Qgg = -94.26"},
        Refusal{"RatioZero", Input(100, 12, 197, 0, 85, 209, 10), 2, 0, "R(1) = 0"},
        Refusal{"RatioNegative", Input(100, 12, 197, 0, 85, 209, 10), 2, -2, "R(1) = -2"},
        Refusal{"Overflow", Input(1e300, 1e300, 1e300, 0, 85, 209, 10), 0, 1, "E1 * M2 = 1e+300 * 1e+300"},
        Refusal{"SquareOfK3", Input(100, 12, 1e-320, 0, 85, 209, 10), 2, 0.0609, "K3^2 = inf"},
        Refusal{"TooManyRows", Input(100, 12, 197, 0, 85, 209, 1e-3), 2, 0.0609, "180001 rows per sweep"},
        Refusal{"Vanishing", Input(1e-320, 1, 1e300, 0, 85, 209, 10), 2, 1, "R(1) = 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// At TET3 = 0 the cosine of the centre-of-mass angle is +-1; rounding may put it just
// beyond, and the 0 degree row must still be there.
TEST(Kinematics, ForwardRowSurvivesRounding) {
  const ReactionInput in = Input(100, 12, 197, 1, 85, 209, 10);
  for (double R : {1.0, 0.06, 0.07, 0.076923, 0.0609, 3.0}) {
    const kintab::RatioKinematics k = kintab::ComputeRatioKinematics(in, R);
    for (int sgn : {+1, -1}) {
      if (sgn == -1 && !(k.K3 > 1)) continue;
      const auto row = kintab::ComputeRow(k, in.E1, 0, sgn);
      ASSERT_TRUE(row) << "R = " << R << " SGN = " << sgn;
      EXPECT_TRUE(row->TET31 < 1e-3 || row->TET31 > 180 - 1e-3) << row->TET31;
    }
  }
}

TEST(DomainCheck, UsableValuesPass) {
  const ReactionInput in = Input(100, 12, 197, 0, 85, 209, 10);
  EXPECT_EQ(kintab::CheckParameters(in), "");
  EXPECT_EQ(kintab::CheckRatio(in, 1, 0.0609), "");
  ReactionInput q = Input(0, 4, 12, -1, 8, 16, 15, 2.5);  // E1 = 0 is fine with a release
  EXPECT_EQ(kintab::CheckParameters(q), "");
  EXPECT_EQ(kintab::CheckQgg(q), "");
  EXPECT_EQ(kintab::CheckRatio(q, 1, 1.0), "");
  ReactionInput none = in;
  none.N = -3;  // no ratios at all is allowed
  EXPECT_EQ(kintab::CheckParameters(none), "");
}

}  // namespace
