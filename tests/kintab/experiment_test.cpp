// The reaction in a set-up: beam, ejectile and recoil through target and detectors, each
// step the physics library's answer for the same path.
#include "kintab/experiment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace {

namespace physics = ravost::physics;
using kintab::Experiment;
using kintab::ExperimentPoint;
using kintab::Mechanics;

constexpr double kDeg = std::numbers::pi / 180;

const physics::Material& Carbon() {
  static const physics::Material m(physics::MaterialSpec{
      .name = "C", .components = {{6, 12.011, 1}}, .density = 2.0});
  return m;
}
const physics::Material& Silicon() {
  static const physics::Material m(physics::MaterialSpec{
      .name = "Si", .components = {{14, 28.085, 1}}, .density = 2.33});
  return m;
}

// 12C(d,p)13C*(3.09 MeV) at 15 MeV in 1 mg/cm2 of carbon, a 20 um and a 1 mm silicon
// detector: the example of the documentation.
kintab::Setup Telescope(double tilt = 0) {
  kintab::Setup s;
  s.target = kintab::TargetSetup{.layer = {Carbon(), 1.0}, .tilt = tilt};
  s.detectors = {{Silicon(), physics::MicrometresToMgCm2(20, Silicon())},
                 {Silicon(), physics::MicrometresToMgCm2(1000, Silicon())}};
  return s;
}

TEST(Experiment, EachStepIsTheLibrarysAnswerForTheSamePath) {
  const kintab::Reaction r = kintab::ParseReaction("12C(d,p)13C", {.residualExcitation = 3.089});
  const physics::Ion deuteron = physics::Ion::Parse("d"), proton = physics::Ion::Parse("p");
  const physics::Ion c13 = physics::Ion::Parse("13C");
  for (double tilt : {0.0, 30.0, -45.0}) {
    kintab::Setup setup = Telescope(tilt);
    setup.followRecoil = true;
    const Experiment x(r, 15.0, Mechanics::Relativistic, setup);
    // The beam: half the target along the normal, longer when tilted.
    const double beamPath = 0.5 / std::cos(tilt * kDeg);
    EXPECT_NEAR(x.beamPath(), beamPath, 1e-12);
    EXPECT_DOUBLE_EQ(x.beamEnergyAtReaction(),
                     physics::Calculator(deuteron, Carbon()).EnergyBehind(15.0, beamPath));
    EXPECT_LT(x.beamEnergyAtReaction(), 15.0);
    for (double angle : {0.0, 30.0, 60.0, 100.0, 150.0}) {
      SCOPED_TRACE("tilt " + std::to_string(tilt) + " angle " + std::to_string(angle));
      const ExperimentPoint p = x.AtAngle(angle).at(0);
      // Out through the rest of the target at the angle to its normal.
      const double toNormal = (angle - tilt) * kDeg;
      const double path = 0.5 / std::fabs(std::cos(toNormal));  // the middle: 0.5 either way
      EXPECT_EQ(p.ejectile.upstream, std::cos(toNormal) < 0);
      EXPECT_NEAR(p.ejectile.targetPath, path, 1e-12);
      EXPECT_DOUBLE_EQ(p.ejectile.energy, p.kinematics.ejectileEnergy);
      EXPECT_DOUBLE_EQ(p.ejectile.behindTarget,
                       physics::Calculator(proton, Carbon()).EnergyBehind(p.ejectile.energy, path));
      // The detectors: the library's traverse of the stack.
      const physics::Traversal t = physics::Traverse(proton, setup.detectors, p.ejectile.behindTarget);
      ASSERT_EQ(p.ejectile.detectors.layers.size(), t.layers.size());
      for (std::size_t i = 0; i < t.layers.size(); ++i)
        EXPECT_DOUBLE_EQ(p.ejectile.detectors.layers[i].loss, t.layers[i].loss);
      // The protons cross 20 um; 1 mm stops those below about 13 MeV (the backward ones).
      ASSERT_EQ(t.layers.size(), 2u);
      EXPECT_EQ(p.ejectile.detectors.stopped, angle >= 100);
      EXPECT_NEAR(t.layers[0].loss + t.layers[1].loss + p.ejectile.detectors.exitEnergy,
                  p.ejectile.behindTarget, 1e-9);
      // The recoil leaves on the other side of the beam.
      ASSERT_TRUE(p.recoil);
      const double recoilToNormal = (-p.kinematics.recoilAngle - tilt) * kDeg;
      const double recoilPath = 0.5 / std::fabs(std::cos(recoilToNormal));
      EXPECT_NEAR(p.recoil->targetPath, recoilPath, 1e-9);
      EXPECT_DOUBLE_EQ(p.recoil->behindTarget,
                       physics::Calculator(c13, Carbon()).EnergyBehind(p.recoil->energy, recoilPath));
    }
  }
}

TEST(Experiment, MissingMassBehindTheTargetGivesBackTheExcitation) {
  const kintab::Reaction ground = kintab::ParseReaction("12C(d,p)13C");
  const kintab::Reaction excited = kintab::ParseReaction("12C(d,p)13C", {.residualExcitation = 3.089});
  for (double tilt : {0.0, 30.0, -45.0}) {
    const Experiment measured(excited, 15.0, Mechanics::Relativistic, Telescope(tilt));
    const Experiment analysis(ground, 15.0, Mechanics::Relativistic, Telescope(tilt));
    for (double angle : {10.0, 50.0, 150.0}) {
      SCOPED_TRACE("tilt " + std::to_string(tilt) + " angle " + std::to_string(angle));
      const ExperimentPoint p = measured.AtAngle(angle).at(0);
      const kintab::SetupMissingMass m = analysis.MissingMass(p.ejectile.behindTarget, angle);
      EXPECT_EQ(m.targetPath, p.ejectile.targetPath);
      EXPECT_NEAR(m.ejectileEnergy, p.ejectile.energy, 1e-6);
      EXPECT_NEAR(m.residual.residualExcitation, 3.089, 1e-5);
    }
  }
  // Without a target the measured energy is the one at the reaction.
  const Experiment bare(ground, 15.0, Mechanics::Relativistic, kintab::Setup{});
  EXPECT_EQ(bare.MissingMass(13.95, 30).residual.residualExcitation,
            kintab::MissingMass(ground, 15.0, 13.95, 30).residualExcitation);
  // Along the faces of the foil nothing leaves it; a bad angle gets the kinematics' word.
  const Experiment foil(ground, 15.0, Mechanics::Relativistic, Telescope());
  for (const auto& [angle, what] : {std::pair{90.0, "runs along the target's faces"},
                                    std::pair{200.0, "200"}}) {
    try {
      foil.MissingMass(10.0, angle);
      ADD_FAILURE() << what;
    } catch (const kintab::Error& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  }
}

TEST(Experiment, DepthGrazingStopsAndRefusals) {
  const kintab::Reaction r = kintab::ParseReaction("12C(d,p)13C");
  kintab::Setup setup = Telescope();
  setup.target->depth = 1.0;  // at the downstream face: forward protons cross nothing
  const Experiment back(r, 15.0, Mechanics::Relativistic, setup);
  EXPECT_EQ(back.AtAngle(20).at(0).ejectile.targetPath, 0);
  EXPECT_EQ(back.AtAngle(20).at(0).ejectile.behindTarget, back.AtAngle(20).at(0).ejectile.energy);
  EXPECT_NEAR(back.AtAngle(160).at(0).ejectile.targetPath, 1.0 / std::cos(20 * kDeg), 1e-12);
  // Along the faces of a tilted target the proton never gets out.
  setup.target->depth.reset();
  setup.target->tilt = -60;
  const ExperimentPoint grazing = Experiment(r, 15.0, Mechanics::Relativistic, setup).AtAngle(30).at(0);
  EXPECT_TRUE(grazing.ejectile.stoppedInTarget);
  EXPECT_EQ(grazing.ejectile.behindTarget, 0);
  EXPECT_TRUE(grazing.ejectile.detectors.layers.empty());
  // A neutron is not slowed down by ionisation; neither is a neutron beam.
  const Experiment dn(kintab::ParseReaction("12C(d,n)13N"), 15.0, Mechanics::Relativistic, Telescope());
  const ExperimentPoint n = dn.AtAngle(10).at(0);
  EXPECT_FALSE(n.ejectile.charged);
  EXPECT_EQ(n.ejectile.behindTarget, n.ejectile.energy);
  EXPECT_TRUE(n.ejectile.detectors.layers.empty());

  // Beyond the threshold of 13C at 8 MeV by 10 keV: the beam loses more on its way in.
  const kintab::Reaction endothermic = kintab::ParseReaction("12C(d,p)13C", {.residualExcitation = 8});
  const double nearThreshold = kintab::ThresholdEnergy(endothermic) + 0.01;
  struct Refusal {
    const char* what;
    double energy, tilt, depth, thickness;
  };
  for (const Refusal& c : {Refusal{"stops in the target before the reaction depth", 15, 0, 500, 1000},
                           {"target tilt 90 degrees is not allowed", 15, 90, 0.5, 1},
                           {"reaction depth 2 mg/cm2 lies outside the target", 15, 0, 2, 1},
                           {"MeV left: the beam energy", nearThreshold, 0, 0.5, 1}}) {
    kintab::Setup bad = Telescope();
    bad.target->tilt = c.tilt;
    bad.target->depth = c.depth;
    bad.target->layer.thickness = c.thickness;
    try {
      Experiment(c.energy == nearThreshold ? endothermic : r, c.energy, Mechanics::Relativistic, bad);
      ADD_FAILURE() << c.what;
    } catch (const kintab::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(Experiment(endothermic, nearThreshold, Mechanics::Relativistic, kintab::Setup{}));

  // Copernicium lies beyond the physics library's elements: its kinematics is there, but
  // following it through matter is refused by name, as a recoil and as a beam.
  const kintab::Reaction fusion = kintab::ParseReaction("208Pb(70Zn,n)277Cn");
  kintab::Setup lead;
  lead.target = kintab::TargetSetup{.layer = {Carbon(), 0.5}};
  EXPECT_NO_THROW(Experiment(fusion, 350, Mechanics::Relativistic, lead));
  lead.followRecoil = true;
  const kintab::Reaction superheavyBeam = kintab::ParseReaction("n(277Cn,n)277Cn");
  for (const auto& [reaction, what] :
       {std::pair{fusion, "cannot follow 277Cn through matter: ion charge number Z = 112"},
        std::pair{superheavyBeam, "cannot follow the beam 277Cn through the target"}}) {
    try {
      Experiment(reaction, 350, Mechanics::Relativistic, lead);
      ADD_FAILURE() << what;
    } catch (const kintab::Error& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  }
}

}  // namespace
