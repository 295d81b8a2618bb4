// A reaction in a real set-up: the beam slowed down to the reaction depth in the target,
// the ejectile (and, on request, the recoil) out through the rest of the target at its
// angle and through a stack of detectors, with the ravost physics library.
//
//   kintab::Setup setup;
//   setup.target = kintab::TargetSetup{.layer = carbon1mg};       // reaction in the middle
//   setup.detectors = {si20um, si1mm};                             // dE, E
//   const kintab::Experiment x(reaction, 15.0, kintab::Mechanics::Relativistic, setup);
//   for (const kintab::ExperimentPoint& p : x.AtAngle(30))
//     p.ejectile.behindTarget, p.ejectile.detectors.layers[0].loss;  // MeV
//
// Geometry: everything lies in the reaction plane. The target normal makes the angle
// `tilt` with the beam, turned towards the ejectile's side for positive tilts; the
// ejectile leaves at +theta3, the recoil at -theta4 on the other side of the beam. A
// particle at the angle alpha to the normal crosses (thickness - depth) / cos(alpha) of
// target going downstream, depth / |cos(alpha)| going upstream; a detector stack stands
// square to the particle's path. Units: MeV, mg/cm^2, degrees.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kintab/core/reaction.h"
#include "ravost/physics.h"

namespace kintab {

struct TargetSetup {
  ravost::physics::Layer layer;        // the target: material and thickness along its normal
  std::optional<double> depth{};       // mg/cm^2 of the reaction below the upstream face,
                                       // along the normal; default half the thickness
  double tilt = 0;                     // degrees between beam and target normal, |tilt| < 90
};

struct Setup {
  std::optional<TargetSetup> target{};
  std::vector<ravost::physics::Layer> detectors{};        // the ejectile's detector stack
  bool followRecoil = false;
  std::vector<ravost::physics::Layer> recoilDetectors{};  // the recoil's, when followed
  ravost::physics::Conditions conditions{};               // stopping model
};

// One product from the reaction point out.
struct Passage {
  // false for a neutral particle: ionisation does not slow it, nothing is deposited.
  bool charged = true;
  double energy = 0;           // MeV at the reaction
  double targetPath = 0;       // mg/cm^2 of target crossed on the way out
  bool upstream = false;       // leaves through the target's upstream face
  bool stoppedInTarget = false;
  double behindTarget = 0;     // MeV; 0 when stopped in the target
  // Through the detector stack (empty when there is none or it stopped in the target):
  // per layer the entry energy, the energy left there (loss) and where it stops.
  ravost::physics::Traversal detectors{};
};

struct ExperimentPoint {
  KinematicPoint kinematics;
  Passage ejectile;
  std::optional<Passage> recoil;  // when the set-up follows it
};

// The missing mass in the set-up: from the ejectile's energy measured behind the target.
struct SetupMissingMass {
  double ejectileEnergy = 0;  // MeV at the reaction, that leaves the measured energy behind the target
  double targetPath = 0;      // mg/cm^2 of target the ejectile crosses on its way out
  MissingMassResult residual;
};

class Experiment {
 public:
  // Throws Error for a bad geometry (tilt, depth outside the target), a beam that stops
  // before the reaction depth or reaches it below threshold, and a beam or product the
  // physics library cannot follow through matter (Z beyond its element table), naming it.
  Experiment(const Reaction& reaction, double beamEnergy, Mechanics mechanics, Setup setup);

  double beamEnergy() const { return beamEnergy_; }  // MeV in front of the target
  double beamPath() const { return beamPath_; }      // mg/cm^2 of target before the reaction
  double beamEnergyAtReaction() const { return kinematics_->cm().beamEnergy; }
  double depth() const { return depth_; }            // mg/cm^2 along the normal
  const TwoBody& kinematics() const { return *kinematics_; }
  const Setup& setup() const { return setup_; }

  std::vector<ExperimentPoint> AtAngle(double ejectileAngle) const;
  std::vector<ExperimentPoint> Sweep(const std::vector<double>& ejectileAngles) const;
  // One kinematic solution followed out.
  ExperimentPoint Follow(const KinematicPoint& point) const;
  // The missing mass from `measuredEnergy` MeV of the ejectile behind the target at the
  // laboratory angle `ejectileAngle`: the energy at the reaction that leaves it behind
  // the rest of the target on the ejectile's path, and the residual's excitation at the
  // beam's energy at the reaction (MissingMass; the reaction's residual excitation is
  // not used). Without a target, or for a neutron, the measured energy is the one at the
  // reaction. Throws Error as MissingMass does, and when the ejectile runs along the
  // target's faces or no energy at the reaction leaves the measured one.
  SetupMissingMass MissingMass(double measuredEnergy, double ejectileAngle) const;

 private:
  struct Particle {
    std::optional<ravost::physics::Calculator> target;  // empty: neutral, or no target
    std::optional<ravost::physics::PreparedStack> stack;
    bool charged = true;
  };
  Particle Prepare(const Nuclide& nuclide, const std::vector<ravost::physics::Layer>& stack) const;
  Passage Out(const Particle& particle, double energy, double directionToNormal) const;
  // mg/cm^2 of target on the way out at `directionToNormal` degrees to the normal
  // (HUGE_VAL along the faces); whether that is through the upstream face.
  double PathOut(double directionToNormal, bool& upstream) const;

  Setup setup_;
  double beamEnergy_;
  double depth_ = 0;
  double beamPath_ = 0;
  std::optional<TwoBody> kinematics_;  // always set once constructed
  Particle ejectile_, recoil_;
};

}  // namespace kintab
