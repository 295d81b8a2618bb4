// Reactions between named nuclides: masses and Q values, thresholds, the relativistic and
// classical kinematics and the missing-mass inverse.
#include "kintab/core/reaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/numread.h"
#include "fakes.h"
#include "kintab/output.h"
#include "kintab/run.h"

namespace {

using kintab::Branch;
using kintab::Error;
using kintab::KinematicPoint;
using kintab::Mechanics;
using kintab::ParseReaction;
using kintab::Reaction;
using kintab::TwoBody;

constexpr double kDeg = std::numbers::pi / 180;

// Ground-state Q values as the literature quotes them, to the digits quoted.
TEST(Reaction, QValuesFromTheMassTable) {
  struct Case {
    const char* reaction;
    double q;  // MeV
    const char* source;
  };
  for (const Case& c : {
           Case{"2H(t,n)4He", 17.589, "D-T fusion, 17.589 MeV"},
           {"2H(d,n)3He", 3.269, "D-D fusion, neutron branch, 3.269 MeV"},
           {"2H(d,p)3H", 4.033, "D-D fusion, proton branch, 4.033 MeV"},
           {"7Li(p,n)7Be", -1.644, "the standard neutron source reaction, Q = -1.644 MeV"},
           {"6Li(n,a)3H", 4.783, "neutron detection on 6Li, 4.783 MeV"},
           {"10B(n,a)7Li", 2.790, "neutron capture on 10B to the 7Li ground state, 2.790 MeV"},
           {"3He(n,p)3H", 0.764, "3He neutron counters, 0.764 MeV"},
           {"14N(a,p)17O", -1.192, "Rutherford's transmutation, -1.192 MeV"},
           {"12C(d,p)13C", 2.722, "12C(d,p)13C to the ground state, 2.722 MeV"},
           {"197Au(12C,12C)197Au", 0.0, "elastic scattering"},
       }) {
    const Reaction r = ParseReaction(c.reaction);
    EXPECT_NEAR(r.Q(), c.q, 0.0006) << c.reaction << " (" << c.source << ")";
    EXPECT_NEAR(r.m1 + r.m2 - r.m3 - r.m4, r.Q(), 1e-9) << c.reaction;
  }
}

TEST(Reaction, ResidualInferredExcitationsAndTypedQ) {
  const Reaction dp = ParseReaction("12C(d,p)", {.residualExcitation = 3.089});
  EXPECT_EQ(dp.residual.z, 6);
  EXPECT_EQ(dp.residual.a, 13);
  EXPECT_EQ(dp.Notation(), "12C(d,p)13C");
  EXPECT_NEAR(dp.Q(), 2.72174 - 3.089, 1e-5);
  // An excited ejectile costs the same energy as an excited residual.
  const Reaction inelastic = ParseReaction("12C(a,a')12C", {.ejectileExcitation = 4.439});
  EXPECT_NEAR(inelastic.Q(), -4.439, 1e-9);
  EXPECT_NEAR(inelastic.m3 - ParseReaction("12C(a,a)").m3, 4.439, 1e-9);
  // A typed Q value serves where the residual has no mass: 2He is not in the table.
  const Reaction typed = kintab::MakeReaction("p", "2H", "n", "", {.q = -5.0});
  EXPECT_EQ(typed.residual.label, "2He");
  EXPECT_FALSE(typed.residual.massKnown);
  EXPECT_DOUBLE_EQ(typed.Q(), -5.0);
  EXPECT_TRUE(typed.qTyped);
  const Reaction noMass = kintab::MakeReaction("d", "12C", "p", "", {.q = 1.0});
  EXPECT_NEAR(noMass.m1 + noMass.m2 - noMass.m3 - noMass.m4, 1.0, 1e-9);
}

TEST(Reaction, RefusesWhatIsNoReaction) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {Case{"12C(d,p)14C", "does not conserve charge and mass number"},
                        {"12C(d,p", "write it as target(projectile,ejectile)residual"},
                        {"12C d p", "write it as"},
                        {"12Xx(d,p)", "no element has the symbol \"Xx\""},
                        {"12C(d,g)", "no element has the symbol \"g\""},
                        {"1H(n,d)", "no residual nucleus is left"},
                        {"3H(t,p)5He", "5He is unbound: it emits a neutron"},
                        {"9Be(p,d)8Be", "8Be is unbound: it emits an alpha particle"},
                        {"4He(d,p)5He", "allow unbound nuclides"},
                        {"2H(p,n)", "no mass is known for 2He"},
                        {"2H(n,p)", "no mass is known for Z = 0, A = 2"},
                        {"208Pb(208Pb,p)", "no mass is known for Z = 163, A = 415"}}) {
    try {
      ParseReaction(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
    }
  }
  EXPECT_THROW(ParseReaction("12C(d,p)13C", {.residualExcitation = -1}), Error);
  EXPECT_NO_THROW(ParseReaction("9Be(p,d)8Be", {.allowUnbound = true}));
}

TEST(Reaction, ThresholdOfAnEndothermicReaction) {
  const Reaction r = ParseReaction("7Li(p,n)7Be");
  const double threshold = kintab::ThresholdEnergy(r);
  // The tabulated threshold of 7Li(p,n)7Be, 1.880 MeV.
  EXPECT_NEAR(threshold, 1.880, 0.001);
  // At threshold the invariant mass just makes the two products: s = (m3 + m4)^2.
  const double s = (r.m1 + r.m2) * (r.m1 + r.m2) + 2 * r.m2 * threshold;
  EXPECT_NEAR(std::sqrt(s), r.m3 + r.m4, 1e-9);
  EXPECT_NEAR(kintab::ThresholdEnergy(r, Mechanics::Classical), -r.Q() * (r.m1 + r.m2) / r.m2, 1e-12);
  for (Mechanics m : {Mechanics::Relativistic, Mechanics::Classical}) {
    const double t = kintab::ThresholdEnergy(r, m);
    try {
      TwoBody(r, t * 0.999, m);
      ADD_FAILURE() << "accepted below threshold";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("threshold of 7Li(p,n)7Be: the reaction needs more than 1.880"),
                std::string::npos) << e.what();
    }
    // Just above, the neutrons go forward in a narrow cone, two energies per angle.
    const TwoBody k(r, t * 1.0001, m);
    EXPECT_TRUE(k.cm().ejectileTwoBranches);
    EXPECT_LT(k.cm().maxEjectileAngle, 5.0);
    EXPECT_EQ(k.AtAngle(0).size(), 2u);
    EXPECT_TRUE(k.AtAngle(10).empty());
  }
  EXPECT_THROW(TwoBody(ParseReaction("12C(d,p)"), -1), Error);
  EXPECT_THROW(TwoBody(ParseReaction("12C(d,p)"), 10).AtAngle(181), Error);
}

// Cases for the properties every solution must have, both branches included.
struct Case {
  const char* name;
  const char* reaction;
  double energy;  // MeV
  double residualExcitation;
};
const Case kCases[] = {
    {"dp", "12C(d,p)13C", 15, 3.089},
    {"inverse", "12C(197Au,197Au)12C", 1000, 0},
    {"ppElastic1GeV", "1H(p,p)1H", 1000, 0},
    {"dn", "2H(d,n)3He", 0.1, 0},
    {"pn", "7Li(p,n)7Be", 2.6, 0.429},
    {"transfer", "208Pb(16O,12C)212Po", 100, 0},
};

std::vector<double> Angles() {
  std::vector<double> out;
  for (double a = 0; a <= 180; a += 2.5) out.push_back(a);
  return out;
}

// The same reaction and beam under both mechanics: energy, momentum, the c.m. angle and
// the Jacobian agree with what each solution says of itself.
TEST(TwoBody, EverySolutionConservesAndIsItsOwnInverse) {
  for (const Case& c : kCases) {
    const Reaction r = ParseReaction(c.reaction, {.residualExcitation = c.residualExcitation});
    for (Mechanics m : {Mechanics::Relativistic, Mechanics::Classical}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::string(kintab::MechanicsName(m)));
      const TwoBody k(r, c.energy, m);
      const double tol = 1e-9 * (c.energy + std::fabs(r.Q()) + 1);
      std::size_t count = 0;
      for (const KinematicPoint& p : k.Sweep(Angles())) {
        ++count;
        SCOPED_TRACE("angle " + std::to_string(p.ejectileAngle) + " " +
                     std::string(kintab::BranchName(p.branch)));
        EXPECT_LE(p.ejectileAngle, k.cm().maxEjectileAngle);
        EXPECT_NEAR(p.ejectileEnergy + p.recoilEnergy, c.energy + r.Q(), tol);
        // Missing mass: the energy at the angle gives back the excitation.
        const kintab::MissingMassResult mm =
            kintab::MissingMass(r, c.energy, p.ejectileEnergy, p.ejectileAngle, m);
        EXPECT_NEAR(mm.residualExcitation, c.residualExcitation, 1e-7 * (1 + c.energy));
        // The c.m. angle leads back to the same lab angle and energy.
        const KinematicPoint back = k.AtCmAngle(p.cmAngle);
        EXPECT_NEAR(back.ejectileAngle, p.ejectileAngle, 1e-6);
        EXPECT_NEAR(back.ejectileEnergy, p.ejectileEnergy, 1e-8 * c.energy);
        EXPECT_EQ(back.branch, p.branch);
        // The Jacobian against the numerical derivative of the c.m. angle:
        // dOmega_cm / dOmega_lab = sin(t*) dt* / (sin(t) dt). (The tables' c.m. angle
        // jumps by 1.5e-4 degrees at 90, where it is reflected with five-decimal pi.)
        const bool reflection = m == Mechanics::Classical && std::fabs(p.cmAngle - 90) < 0.01;
        if (p.ejectileAngle > 1 && p.ejectileAngle < 179 && p.cmAngle > 1 && p.cmAngle < 179 &&
            !reflection) {
          const double h = 1e-4;  // degrees of c.m. angle
          const double up = k.AtCmAngle(p.cmAngle + h).ejectileAngle;
          const double down = k.AtCmAngle(p.cmAngle - h).ejectileAngle;
          const double numeric = std::sin(p.cmAngle * kDeg) * 2 * h /
                                 (std::sin(p.ejectileAngle * kDeg) * std::fabs(up - down));
          EXPECT_NEAR(p.jacobian, numeric, 1e-4 * numeric);
        }
        if (m == Mechanics::Relativistic) {
          // Momentum: along the beam and across it.
          const auto momentum = [](double t, double mass) { return std::sqrt(t * (t + 2 * mass)); };
          const double p1 = momentum(c.energy, r.m1), p3 = momentum(p.ejectileEnergy, r.m3),
                       p4 = momentum(p.recoilEnergy, r.m4);
          EXPECT_NEAR(p3 * std::cos(p.ejectileAngle * kDeg) + p4 * std::cos(p.recoilAngle * kDeg), p1,
                      1e-7 * p1);
          EXPECT_NEAR(p3 * std::sin(p.ejectileAngle * kDeg), p4 * std::sin(p.recoilAngle * kDeg),
                      1e-7 * p1);
        }
      }
      EXPECT_GT(count, 0u);
    }
  }
}

TEST(TwoBody, BranchesAndMaximumAngle) {
  // 197Au on 12C: the gold goes forward within arcsin(m(12C)/m(197Au)) (classically),
  // two energies at each angle below it; the high branch at the smaller c.m. angle.
  const Reaction r = ParseReaction("12C(197Au,197Au)12C");
  for (Mechanics m : {Mechanics::Relativistic, Mechanics::Classical}) {
    const TwoBody k(r, 1000, m);
    EXPECT_TRUE(k.cm().ejectileTwoBranches);
    EXPECT_NEAR(k.cm().maxEjectileAngle, std::asin(r.m2 / r.m1) / kDeg, 2e-3);
    const std::vector<KinematicPoint> two = k.AtAngle(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].branch, Branch::High);
    EXPECT_EQ(two[1].branch, Branch::Low);
    EXPECT_GT(two[0].ejectileEnergy, two[1].ejectileEnergy);
    EXPECT_LT(two[0].cmAngle, two[1].cmAngle);
    EXPECT_TRUE(k.AtAngle(k.cm().maxEjectileAngle + 0.01).empty());
    EXPECT_EQ(k.AtAngle(k.cm().maxEjectileAngle - 0.01).size(), 2u);
  }
  // The light ejectile of 12C(d,p) has one energy at every angle.
  const TwoBody dp(ParseReaction("12C(d,p)13C"), 15);
  EXPECT_FALSE(dp.cm().ejectileTwoBranches);
  EXPECT_EQ(dp.cm().maxEjectileAngle, 180);
  for (double a : {0.0, 90.0, 180.0}) EXPECT_EQ(dp.AtAngle(a).size(), 1u) << a;
}

// Elastic p + p: classically the two protons always leave at right angles; at 1 GeV
// relativity closes the opening angle, tan(t3) tan(t4) = 1 / gamma_cm^2.
TEST(TwoBody, ElasticProtonsOpenAtRightAnglesOnlyClassically) {
  const Reaction pp = ParseReaction("1H(p,p)1H");
  const TwoBody classical(pp, 1000, Mechanics::Classical);
  const TwoBody relativistic(pp, 1000, Mechanics::Relativistic);
  const double gamma = relativistic.cm().gammaCm;
  EXPECT_NEAR(gamma, std::sqrt((1000 + 2 * pp.m1) / (2 * pp.m1)), 1e-12);
  for (double a : {10.0, 30.0, 45.0, 60.0, 80.0}) {
    const KinematicPoint c = classical.AtAngle(a).at(0);
    const KinematicPoint r = relativistic.AtAngle(a).at(0);
    EXPECT_NEAR(c.ejectileAngle + c.recoilAngle, 90, 1e-3) << a;
    EXPECT_NEAR(std::tan(a * kDeg) * std::tan(r.recoilAngle * kDeg), 1 / (gamma * gamma), 1e-9) << a;
    EXPECT_LT(r.ejectileAngle + r.recoilAngle, 89) << a;
  }
  // The symmetric opening angle: 2 arctan(1 / gamma_cm) = 77.9 degrees.
  const double symmetric = std::atan(1 / gamma) / kDeg;
  EXPECT_NEAR(relativistic.AtAngle(symmetric).at(0).recoilAngle, symmetric, 1e-9);
  EXPECT_NEAR(2 * symmetric, 77.86, 0.01);
}

// At low energy the relativistic and the classical answers differ by terms of the order
// of the kinetic energies over the masses (first order), falling with the energy.
TEST(TwoBody, RelativisticEqualsClassicalToFirstOrder) {
  struct Low {
    const char* reaction;
    double energy;
  };
  for (const Low& c : {Low{"197Au(a,a)197Au", 5}, {"12C(d,p)13C", 15}, {"1H(p,p)1H", 10},
                       {"12C(197Au,197Au)12C", 100}, {"2H(d,n)3He", 0.5}}) {
    const Reaction r = ParseReaction(c.reaction);
    double previous = 0;
    for (double scale : {1.0, 0.1}) {
      const double e = c.energy * scale;
      const double order = (e / r.m1 + std::fabs(r.Q()) / r.m3);  // v^2/c^2 of the motion
      const TwoBody rel(r, e, Mechanics::Relativistic), cl(r, e, Mechanics::Classical);
      double largest = 0;
      for (double a : {0.0, 20.0, 45.0, 90.0, 135.0, 170.0}) {
        const auto x = rel.AtAngle(a), y = cl.AtAngle(a);
        ASSERT_EQ(x.size(), y.size()) << c.reaction << " " << a;
        for (std::size_t i = 0; i < x.size(); ++i) {
          const double d = std::fabs(x[i].ejectileEnergy - y[i].ejectileEnergy) / y[i].ejectileEnergy;
          EXPECT_LT(d, 0.5 * order) << c.reaction << " " << a;
          EXPECT_NEAR(x[i].cmAngle, y[i].cmAngle, 30 * order) << c.reaction << " " << a;
          largest = std::max(largest, d);
        }
      }
      if (scale < 1 && r.Q() == 0) {
        EXPECT_LT(largest, 0.2 * previous) << c.reaction;
      }
      previous = largest;
    }
  }
}

// The classical mode is the ratio tables' computation: run the dialogue with the same
// numbers and compare its printed rows with the rows written from the reaction's points.
std::vector<std::string> DialogueRows(const std::vector<std::string>& lines) {
  num::StringLineSource source(lines);
  kintab_test::FakeKeys keys("T");
  kintab_test::FakeSink terminal;
  std::ostringstream errors;
  kintab::Session session;
  session.lines = &source;
  session.keys = &keys;
  session.terminal = &terminal;
  session.errors = &errors;
  EXPECT_EQ(kintab::RunKintab(session), 0) << errors.str();
  std::vector<std::string> rows;
  std::istringstream in(terminal.text);
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 44 && line[0] != ':' && line[20] == ':' && line[43] == ':') rows.push_back(line);
  return rows;
}

TEST(TwoBody, ClassicalModeEqualsTheDialoguesPrintedRows) {
  for (const Case& c : {kCases[0], kCases[1], kCases[5]}) {
    const Reaction r = ParseReaction(c.reaction, {.residualExcitation = c.residualExcitation});
    const double step = c.energy > 100 ? 0.25 : 5;
    const double ratio = (r.m3 - r.ejectileExcitation) / (r.m4 - r.residualExcitation);
    std::vector<std::string> dialogue = DialogueRows(
        {"1 " + kintab::ShortText(c.energy) + " " + kintab::ShortText(r.m1) + " " +
             kintab::ShortText(r.m2) + " -1 0 0 " + kintab::ShortText(step),
         kintab::ShortText(r.Q()), kintab::ShortText(ratio)});
    const TwoBody k(r, c.energy, Mechanics::Classical);
    std::vector<std::string> ours;
    for (Branch b : {Branch::High, Branch::Low}) {
      // The dialogue's angles are a running sum of steps.
      for (double a = 0; a <= k.cm().maxEjectileAngle; a += step)
        for (const KinematicPoint& p : k.AtAngle(a))
          if (p.branch == b)
            ours.push_back(kintab::RowText({p.ejectileAngle, p.ejectileEnergy, p.recoilAngle,
                                            p.recoilEnergy, p.cmAngle}));
    }
    EXPECT_GT(dialogue.size(), 10u) << c.name;
    // One difference, on purpose: a recoil energy that rounding puts below zero (the
    // recoil at rest) is written as zero, not "-0.00".
    for (std::string& row : dialogue)
      if (const auto at = row.find("-0.00   :"); at != std::string::npos) row[at] = ' ';
    EXPECT_EQ(ours, dialogue) << c.name;
  }
}

}  // namespace
