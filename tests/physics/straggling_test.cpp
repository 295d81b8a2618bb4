// Straggling, multiple scattering and beam quantities behind a stack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ravost/physics.h"
#include "ravost/physics/detail/second_moment.h"

namespace ravost {
namespace {

using namespace physics;

const physics::Material kWater(MaterialSpec{
    .name = "water", .components = {{1, 1.008, 2}, {8, 15.999, 1}}, .density = 1.0});
const physics::Material kSilicon(
    MaterialSpec{.name = "Si", .components = {{14, 28.0855, 1}}, .density = 2.329});
const physics::Material kAluminium(
    MaterialSpec{.name = "Al", .components = {{13, 26.9815385, 1}}, .density = 2.699});
const physics::Material kMylar(MaterialSpec{
    .name = "mylar", .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}}, .density = 1.397});
const physics::Material kLead(
    MaterialSpec{.name = "Pb", .components = {{82, 207.2, 1}}, .density = 11.35});

double Sigma(const BeamTraversal& t, std::size_t layer) { return t.layers.at(layer).sigmaEnergy; }

// In a layer thin enough that the ion's velocity stays put, the spread is Bohr's:
// variance = 4 pi N_A r_e^2 (m_e c^2)^2 (Z/A) z^2 t gamma^2 (1 - beta^2/2) / (1 + 2 gamma m_e/M
// + (m_e/M)^2), with K = 0.307075 MeV cm^2/mol (Particle Data Group). He-4 at 100 MeV/u in 1
// mg/cm^2 of aluminium: 0.3365e-3 MeV^2, 18.344 keV (worked by hand from those constants and
// the AME2020 mass).
TEST(Straggling, ThinLayerGivesBohrsSpread) {
  const Ion he4 = Ion::Parse("4He");
  const std::vector<Layer> foil{{kAluminium, 1.0}};
  const BeamTraversal bohr = TraverseBeam(he4, foil, 400.0, Conditions(), {.theory = StragglingTheory::Bohr});
  EXPECT_NEAR(Sigma(bohr, 0), 18.344e-3, 18.344e-3 * 1e-3);
  EXPECT_NEAR(StragglingRate(he4, kAluminium, 400.0, StragglingTheory::Bohr), 0.33651e-3, 0.33651e-3 * 1e-4);
  EXPECT_DOUBLE_EQ(bohr.layers[0].ownSigmaEnergy, Sigma(bohr, 0));
  // Lindhard-Sorensen for helium: Bohr's value plus the first-order Mott term, pi Z alpha
  // beta / 6 of the variance (0.36 % here; the second order adds 0.03 %).
  const BeamTraversal ls = TraverseBeam(he4, foil, 400.0);
  const double beta = ls.incident.beta;
  const double mott = M_PI * 2 / 137.036 * beta / 6 / (1 - beta * beta / 2);
  EXPECT_NEAR(std::pow(Sigma(ls, 0) / Sigma(bohr, 0), 2), 1 + mott, 5e-4);
  // Four times the thickness, twice the spread.
  const std::vector<Layer> four{{kAluminium, 4.0}};
  EXPECT_NEAR(Sigma(TraverseBeam(he4, four, 400.0), 0), 2 * Sigma(ls, 0), 2 * Sigma(ls, 0) * 2e-3);
}

// The spread that enters a layer leaves it scaled by S(exit)/S(entry) and grows by the
// layer's own straggling; the own straggling is the same integral over the slowing down.
// So two half layers give what the whole layer gives, up to the quadrature and the model's
// slight jumps at 1 and 8 MeV/u; the angle and the time add up the same way.
TEST(Straggling, TwoHalfLayersPropagateToTheWholeLayer) {
  struct Case {
    Ion ion;
    physics::Material material;
    double energy;     // MeV
    double thickness;  // mg/cm^2
  };
  const std::vector<Case> cases{
      {Ion(6, 12), kSilicon, 600.0, 69.9},   // 12C 50 MeV/u, 300 um of silicon
      {Ion(6, 12), kSilicon, 600.0, 300.0},  // most of its energy gone
      {Ion(1, 1), kWater, 100.0, 7000.0},    // protons down to 28 MeV
      {Ion(92, 238), kSilicon, 4760.0, 40.0},  // U 20 MeV/u down to 1.7 MeV/u
  };
  for (const Case& c : cases) {
    const BeamTraversal whole = TraverseBeam(c.ion, std::vector<Layer>{{c.material, c.thickness}}, c.energy);
    const BeamTraversal halves = TraverseBeam(
        c.ion, std::vector<Layer>{{c.material, c.thickness / 2}, {c.material, c.thickness / 2}}, c.energy);
    ASSERT_FALSE(whole.mean.stopped);
    EXPECT_NEAR(Sigma(halves, 1), Sigma(whole, 0), Sigma(whole, 0) * 1e-3) << c.ion.name();
    EXPECT_GT(Sigma(halves, 1), halves.layers[1].ownSigmaEnergy);
    EXPECT_NEAR(halves.layers[1].sigmaAngle, whole.layers[0].sigmaAngle, whole.layers[0].sigmaAngle * 1e-4);
    EXPECT_NEAR(*halves.time, *whole.time, *whole.time * 1e-3);
  }
}

// The stop depth's spread: the straggling integrated down to rest, plus the entering
// spread turned into depth by the stopping power. Protons in water against the range
// straggling of Bortfeld's fit to the ICRU 49 values, sigma = 0.012 R^0.935 cm (Med. Phys. 24
// (1997) 2024); Bohr's free-electron value lies 5-8 % above it.
TEST(Straggling, StopDepthSpread) {
  const Ion p = Ion::Parse("p");
  const Calculator water(p, kWater);
  for (double e : {100.0, 200.0}) {
    const double range = water.Range(e) / 1000;  // g/cm^2
    const double bortfeld = 0.012 * std::pow(range, 0.935) * 1000;  // mg/cm^2
    const double sigma = RangeStraggling(water, e);
    EXPECT_GT(sigma, 1.02 * bortfeld) << e;
    EXPECT_LT(sigma, 1.10 * bortfeld) << e;
  }
  const std::vector<Layer> block{{kWater, 20000.0}};
  const BeamTraversal mono = TraverseBeam(p, block, 150.0);
  ASSERT_TRUE(mono.mean.stopped);
  EXPECT_NEAR(mono.layers[0].sigmaStopDepth, RangeStraggling(water, 150.0), 1e-9);
  EXPECT_EQ(mono.layers[0].sigmaEnergy, 0);
  // A beam with a spread of 1 MeV: its depth spread adds 1 MeV / S(150 MeV) in quadrature.
  const BeamTraversal spread = TraverseBeam(p, block, 150.0, Conditions(), {.sigmaEnergy = 1.0});
  const double fromBeam = 1.0 / water.At(150.0).stopping;
  EXPECT_NEAR(spread.layers[0].sigmaStopDepth,
              std::hypot(mono.layers[0].sigmaStopDepth, fromBeam), 1e-6 * fromBeam);
  // In front of the stopping layer a thin one spreads the energy; the depth spread grows.
  const std::vector<Layer> two{{kMylar, 500.0}, {kWater, 20000.0}};
  const BeamTraversal behind = TraverseBeam(p, two, 150.0);
  ASSERT_TRUE(behind.mean.stopped);
  EXPECT_GT(behind.layers[0].sigmaEnergy, 0);
  EXPECT_GT(behind.layers[1].sigmaStopDepth, RangeStraggling(water, behind.mean.layers[1].entryEnergy));
  // Below 0.1 MeV/u the spread takes the values there: it shrinks with the range as the
  // energy falls, and stays below the range itself.
  const Calculator carbon(Ion::Parse("12C"), kSilicon);
  double last = 0;
  for (double perNucleon : {0.001, 0.01, 0.05, 0.1, 0.2}) {
    const double sigma = RangeStraggling(carbon, 12 * perNucleon);
    EXPECT_GT(sigma, last) << perNucleon;
    EXPECT_LT(sigma, 0.5 * carbon.Range(perNucleon)) << perNucleon;
    last = sigma;
  }
}

// The Lindhard-Sorensen factor (the second moment of the energy transfer in exact Dirac
// scattering, in units of its Rutherford value) in its limits and against published values.
TEST(Straggling, LindhardSorensenFactor) {
  using detail::SecondMomentFactor;
  // First Born: Bohr's relativistic 1 - beta^2/2, and the McKinley-Feshbach first-order term
  // pi xi beta / 6 as the slope in xi = Z alpha.
  for (double beta : {0.1, 0.5, 0.9}) {
    EXPECT_NEAR(SecondMomentFactor(1e-5, beta), 1 - beta * beta / 2, 1e-5) << beta;
    const double slope = (SecondMomentFactor(2e-5, beta) - SecondMomentFactor(1e-5, beta)) / 1e-5;
    EXPECT_NEAR(slope, M_PI * beta / 6, 2e-3) << beta;
  }
  // The classical limit: slow and highly charged, Rutherford's (and Bohr's) value.
  EXPECT_NEAR(SecondMomentFactor(0.67, 0.001), 1.0, 1e-4);
  // U-238 (xi = 92 alpha), gamma = 1 + T/931.494 MeV: Lindhard and Sorensen's X with a
  // nucleus of radius 1.18 A^(1/3) fm, from the test values of the CATIMA library (GSI).
  // The point nucleus here lies above it by the nuclear size's share, which grows with
  // gamma: 0.15 % at 93 MeV/u, 1 % at 1 GeV/u.
  struct Row {
    double energyPerNucleon, expected, tolerance;
  };
  for (const Row& r : {Row{93.1494, 1.56898, 0.004}, Row{380.9932, 1.836008, 0.008},
                       Row{996.9855, 1.836528, 0.015}}) {
    const double gamma = 1 + r.energyPerNucleon / 931.494;
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    EXPECT_NEAR(SecondMomentFactor(92 / 137.035999084, beta) / r.expected, 1, r.tolerance)
        << r.energyPerNucleon;
  }
  EXPECT_EQ(ParseStragglingTheory("Lindhard-Sorensen"), StragglingTheory::LindhardSorensen);
  EXPECT_EQ(ParseStragglingTheory("BOHR"), StragglingTheory::Bohr);
  EXPECT_THROW(ParseStragglingTheory("vavilov"), Error);
}

// Radiation lengths against the Particle Data Group's table (Atomic and nuclear properties
// of materials), and Highland's formula for the textbook case: a 100 MeV proton through 1
// g/cm^2 of water, p beta = 190.37 MeV, x/X0 = 1/36.08: 13.6/190.37 sqrt(x/X0) (1 + 0.038
// ln(x/(X0 beta^2))) = 11.04 mrad.
TEST(Scattering, RadiationLengthAndHighland) {
  struct Row {
    const physics::Material* material;
    double expected;  // g/cm^2
  };
  for (const Row& r : {Row{&kWater, 36.08}, Row{&kSilicon, 21.82}, Row{&kAluminium, 24.01},
                       Row{&kMylar, 39.95}, Row{&kLead, 6.37}})
    EXPECT_NEAR(RadiationLength(*r.material), r.expected, r.expected * 1.5e-3) << r.material->name();

  const Ion p = Ion::Parse("p");
  const BeamState in = Beam(p, 100.0);
  EXPECT_NEAR(HighlandAngle(1, in.momentum * in.beta, in.beta, 1 / 36.08), 11.04e-3, 0.01e-3);
  // Through the layer p beta falls by 7 %: the integrated form gives 3-5 % more.
  const BeamTraversal t = TraverseBeam(p, std::vector<Layer>{{kWater, 1000.0}}, 100.0);
  EXPECT_NEAR(t.layers[0].radiationLengths, 1 / 36.08, 1e-4);
  EXPECT_GT(t.layers[0].sigmaAngle, 1.03 * 11.04e-3);
  EXPECT_LT(t.layers[0].sigmaAngle, 1.05 * 11.04e-3);
  // Two layers: the widths do not add in quadrature (the logarithm takes the total), and
  // the beam's own divergence does.
  const BeamTraversal two = TraverseBeam(p, std::vector<Layer>{{kWater, 500.0}, {kWater, 500.0}}, 100.0,
                                         Conditions(), {.sigmaAngle = 2e-3});
  EXPECT_NEAR(two.layers[1].sigmaAngle, std::hypot(t.layers[0].sigmaAngle, 2e-3), 1e-6);
  EXPECT_LT(two.layers[1].ownSigmaAngle, two.layers[0].ownSigmaAngle * 1.1);
}

// B rho and time of flight of 12C6+ at 50 MeV/u (600 MeV): bare-nucleus mass 11174.864
// MeV (AME2020 atom less six electrons and their 1 keV binding), p = 3710.773 MeV/c,
// B rho = p/(299.792458 q) = 2.06297 T m, beta = 0.315144: 1 m in 10.5845 ns.
TEST(Beam, RigidityAndTimeOfFlight) {
  const Ion c12 = Ion::Parse("12C");
  const BeamState b = Beam(c12, 600.0);
  EXPECT_NEAR(IonMass(c12), 11174.864, 1e-3);
  EXPECT_NEAR(b.momentum, 3710.773, 1e-3);
  EXPECT_NEAR(b.rigidity, 2.06297, 1e-5);
  EXPECT_NEAR(b.beta, 0.315144, 1e-6);
  EXPECT_NEAR(b.gamma, 1.053692, 1e-6);
  EXPECT_EQ(b.charge, 6);
  EXPECT_NEAR(Beam(c12, 600.0, 4).rigidity, 3.09459, 1e-5);  // 4 electrons still on
  EXPECT_THROW(Beam(c12, 600.0, 7), Error);
  EXPECT_THROW(Beam(c12, 600.0, 0), Error);
  EXPECT_THROW(Beam(c12, -1.0), Error);

  // One metre of a thin gas (0.12 mg/cm^2, a loss of 0.03 MeV): the flight time at the
  // beam's velocity.
  const physics::Material gas(MaterialSpec{
      .name = "isobutane", .components = {{6, 12.011, 4}, {1, 1.008, 10}}, .phase = Phase::Gas, .density = 1.19e-6});
  const std::vector<Layer> flight{{gas, 100 * 1.19e-3}, {kSilicon, 69.9}};
  const BeamTraversal t = TraverseBeam(c12, flight, 600.0);
  ASSERT_TRUE(t.layers[0].time.has_value());
  EXPECT_NEAR(*t.layers[0].time, 10.5845, 2e-3);
  EXPECT_NEAR(t.layers[0].exit.rigidity, 2.06297, 2e-4);
  // 300 um of silicon at beta 0.31..0.31: 3.2 ps; the stack's time is the sum.
  EXPECT_NEAR(*t.layers[1].time, 0.0300 / (0.312 * 29.9792458), 2e-5);
  EXPECT_NEAR(*t.time, *t.layers[0].time + *t.layers[1].time, 1e-12);
  // Without a density there is no length, so no time; a layer of thickness 0 takes none.
  const physics::Material noDensity(MaterialSpec{.name = "C", .components = {{6, 12.011, 1}}});
  const BeamTraversal unknown = TraverseBeam(
      c12, std::vector<Layer>{{noDensity, 0.0}, {noDensity, 10.0}, {kSilicon, 10.0}}, 600.0);
  EXPECT_EQ(unknown.layers[0].time, 0.0);
  EXPECT_FALSE(unknown.layers[1].time.has_value());
  EXPECT_TRUE(unknown.layers[2].time.has_value());
  EXPECT_FALSE(unknown.time.has_value());
  EXPECT_THROW(TraverseBeam(c12, flight, 600.0, Conditions(), {.sigmaEnergy = -1}), Error);
  EXPECT_THROW(TraverseBeam(c12, flight, 600.0, Conditions(), {.charge = 9}), Error);
}

}  // namespace
}  // namespace ravost
