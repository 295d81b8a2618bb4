// The beam to the reaction depth, the products out of the target and through the
// detectors.

#include "kintab/experiment.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace kintab {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// |cos| below this: the particle runs along the target's faces and never leaves it.
constexpr double kGrazing = 1e-9;

std::string Num(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  return buf;
}

}  // namespace

Experiment::Experiment(const Reaction& reaction, double beamEnergy, Mechanics mechanics, Setup setup)
    : setup_(std::move(setup)), beamEnergy_(beamEnergy) {
  double atReaction = beamEnergy;
  if (setup_.target) {
    const TargetSetup& t = *setup_.target;
    if (!(std::fabs(t.tilt) < 90))
      throw Error("the target tilt " + Num(t.tilt) + " degrees is not allowed: it must lie between "
                  "-90 and 90 degrees");
    const double thickness = t.layer.thickness;
    if (!(thickness >= 0) || !std::isfinite(thickness))
      throw Error("the target thickness " + Num(thickness) + " mg/cm2 is not a number >= 0");
    depth_ = t.depth.value_or(thickness / 2);
    if (!(depth_ >= 0 && depth_ <= thickness))
      throw Error("the reaction depth " + Num(depth_) + " mg/cm2 lies outside the target (0 to " +
                  Num(thickness) + " mg/cm2)");
    beamPath_ = depth_ / std::cos(t.tilt * kDegree);
    if (reaction.projectile.z > 0) {
      std::optional<ravost::physics::Ion> made;
      try {
        made.emplace(reaction.projectile.z, reaction.projectile.a);
      } catch (const std::invalid_argument& e) {
        throw Error("cannot follow the beam " + reaction.projectile.label + " through the target: " + e.what());
      }
      const ravost::physics::Ion& beam = *made;
      atReaction = ravost::physics::Calculator(beam, t.layer.material, setup_.conditions)
                       .EnergyBehind(beamEnergy, beamPath_);
      if (!(atReaction > 0))
        throw Error("the beam of " + Num(beamEnergy) + " MeV stops in the target before the "
                    "reaction depth (" + Num(beamPath_) + " mg/cm2 along its path)");
    }
  }
  try {
    kinematics_.emplace(reaction, atReaction, mechanics);
  } catch (const Error& e) {
    if (!setup_.target) throw;
    throw Error("after " + Num(beamPath_) + " mg/cm2 of target the beam has " + Num(atReaction) +
                " MeV left: " + e.what());
  }
  ejectile_ = Prepare(reaction.ejectile, setup_.detectors);
  if (setup_.followRecoil) recoil_ = Prepare(reaction.residual, setup_.recoilDetectors);
}

Experiment::Particle Experiment::Prepare(const Nuclide& nuclide,
                                         const std::vector<ravost::physics::Layer>& stack) const {
  Particle p;
  p.charged = nuclide.z > 0;
  if (!p.charged || (!setup_.target && stack.empty())) return p;
  std::optional<ravost::physics::Ion> made;
  try {
    made.emplace(nuclide.z, nuclide.a);
  } catch (const std::invalid_argument& e) {
    throw Error("cannot follow " + nuclide.label + " through matter: " + e.what());
  }
  const ravost::physics::Ion& ion = *made;
  if (setup_.target) p.target.emplace(ion, setup_.target->layer.material, setup_.conditions);
  if (!stack.empty()) p.stack.emplace(ion, stack, setup_.conditions);
  return p;
}

double Experiment::PathOut(double directionToNormal, bool& upstream) const {
  const double c = std::cos(directionToNormal * kDegree);
  upstream = c < 0;
  const double left = upstream ? depth_ : setup_.target->layer.thickness - depth_;  // along the normal
  if (left == 0) return 0;
  if (std::fabs(c) < kGrazing) return HUGE_VAL;  // along the faces: it never gets out
  return left / std::fabs(c);
}

Passage Experiment::Out(const Particle& particle, double energy, double directionToNormal) const {
  Passage out;
  out.charged = particle.charged;
  out.energy = energy;
  out.behindTarget = energy;
  if (setup_.target) {
    out.targetPath = PathOut(directionToNormal, out.upstream);
    if (particle.target) {
      out.behindTarget = std::isfinite(out.targetPath)
                             ? particle.target->EnergyBehind(energy, out.targetPath)
                             : 0;
      out.stoppedInTarget = !(out.behindTarget > 0);
    }
  }
  if (particle.stack && !out.stoppedInTarget) out.detectors = particle.stack->Traverse(out.behindTarget);
  return out;
}

ExperimentPoint Experiment::Follow(const KinematicPoint& point) const {
  const double tilt = setup_.target ? setup_.target->tilt : 0;
  ExperimentPoint x;
  x.kinematics = point;
  x.ejectile = Out(ejectile_, point.ejectileEnergy, point.ejectileAngle - tilt);
  if (setup_.followRecoil) x.recoil = Out(recoil_, point.recoilEnergy, -point.recoilAngle - tilt);
  return x;
}

SetupMissingMass Experiment::MissingMass(double measuredEnergy, double ejectileAngle) const {
  SetupMissingMass m;
  m.ejectileEnergy = measuredEnergy;
  // An angle or energy the kinematics refuses goes straight to it, for its message.
  const bool readable = ejectileAngle >= 0 && ejectileAngle <= 180 && measuredEnergy > 0 &&
                        std::isfinite(measuredEnergy);
  if (readable && setup_.target) {
    bool upstream = false;
    m.targetPath = PathOut(ejectileAngle - setup_.target->tilt, upstream);
    if (ejectile_.target && !std::isfinite(m.targetPath))
      throw Error("at " + Num(ejectileAngle) + " degrees the ejectile runs along the target's faces "
                  "and never leaves it: nothing is measured behind the target there");
    if (ejectile_.target && m.targetPath > 0) {
      try {
        m.ejectileEnergy = ejectile_.target->EnergyInFront(measuredEnergy, m.targetPath);
      } catch (const std::invalid_argument& e) {
        throw Error("no ejectile energy at the reaction leaves " + Num(measuredEnergy) +
                    " MeV behind the target: " + e.what());
      }
    }
  }
  m.residual = kintab::MissingMass(kinematics_->reaction(), beamEnergyAtReaction(), m.ejectileEnergy,
                                   ejectileAngle, kinematics_->mechanics());
  return m;
}

std::vector<ExperimentPoint> Experiment::AtAngle(double ejectileAngle) const {
  std::vector<ExperimentPoint> out;
  for (const KinematicPoint& p : kinematics_->AtAngle(ejectileAngle)) out.push_back(Follow(p));
  return out;
}

std::vector<ExperimentPoint> Experiment::Sweep(const std::vector<double>& ejectileAngles) const {
  std::vector<ExperimentPoint> out;
  for (double a : ejectileAngles)
    for (const KinematicPoint& p : kinematics_->AtAngle(a)) out.push_back(Follow(p));
  return out;
}

}  // namespace kintab
