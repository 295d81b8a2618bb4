// Two-body reactions between named nuclides: projectile + target -> ejectile + residual,
// with the masses of the AME2020 evaluation, relativistic kinematics (the default) or the
// classical formulas of the ratio tables, and the missing-mass inverse.
//
//   const kintab::Reaction r = kintab::ParseReaction("12C(d,p)13C", {.residualExcitation = 3.089});
//   const kintab::TwoBody k(r, 15.0);                      // 15 MeV deuterons
//   for (const kintab::KinematicPoint& p : k.AtAngle(30))  // one point, or two where the
//     p.ejectileEnergy;                                    // ejectile has two energies
//
// Units: energies and masses in MeV (masses as m c^2), momenta in MeV/c, angles in degrees
// in the laboratory unless named otherwise. Every type is an immutable value and every
// function is free of hidden state. Input the physics cannot take (an unknown nuclide, a
// reaction that does not conserve charge, a beam below threshold) throws kintab::Error
// whose message names the bad value and what was expected.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kintab/core/kinematics.h"

namespace kintab {

class Error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A nuclide with its ground-state mass.
struct Nuclide {
  int z = 0;  // 0 for the neutron
  int a = 0;
  std::string label;          // "13C", or the particle's letter: "n", "p", "d", "t", "a"
  bool massKnown = false;     // false only for a residual whose mass the typed Q value fixes
  double massMeV = 0;         // MeV/c^2, the bare nucleus (AME2020 atomic mass less electrons)
  double massExcessKeV = 0;   // keV, AME2020 atomic mass excess
  bool estimated = false;     // the evaluation's value comes from systematics, not experiment
};

// Why a nuclide of the mass table is particle-unbound, or empty when it is not: it can
// emit a neutron, a proton, two neutrons or two protons (a separation energy below zero),
// or it is a light nuclide (A <= 20) that can emit an alpha particle (8Be).
std::string UnboundReason(int z, int a);

// The nuclide named by `text` (ParseNuclide notation) with its mass. Throws Error when
// the text is no nuclide, when the mass table has no such nuclide, and, unless
// `allowUnbound`, when it is unbound (UnboundReason).
Nuclide NuclideByName(std::string_view text, bool allowUnbound = false);
Nuclide NuclideByNumbers(int z, int a, bool allowUnbound = false);

struct ReactionOptions {
  // MeV: the ground-state Q value to use instead of the one from the masses; the
  // residual's mass is then m1 + m2 - m3 - Q, so that the residual need not be in the
  // mass table.
  std::optional<double> q{};
  double ejectileExcitation = 0;  // MeV, >= 0
  double residualExcitation = 0;  // MeV, >= 0
  bool allowUnbound = false;      // accept particle-unbound nuclides (their resonances)
};

struct Reaction {
  Nuclide projectile, target, ejectile, residual;
  double groundStateQ = 0;  // MeV: from the atomic mass excesses, or typed
  bool qTyped = false;
  double ejectileExcitation = 0;  // MeV
  double residualExcitation = 0;  // MeV
  // The masses the kinematics uses (MeV/c^2), excitations included:
  // m1 + m2 = m3 + m4 + Q() holds exactly.
  double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  // Facts worth a line in an output's header (estimated masses, unbound nuclides).
  std::vector<std::string> notes;

  // MeV: the Q value of this channel, groundStateQ less both excitation energies.
  double Q() const { return groundStateQ - ejectileExcitation - residualExcitation; }
  // "12C(d,p)13C"
  std::string Notation() const;
};

// Checks the nuclides (conservation of Z and A) and works out the Q value and masses.
// `residual` empty: the residual is inferred from the conservation of Z and A.
Reaction MakeReaction(const Nuclide& projectile, const Nuclide& target, const Nuclide& ejectile,
                      const std::optional<Nuclide>& residual, const ReactionOptions& options = {});
// By names: MakeReaction(NuclideByName(...), ...). An empty `residual` is inferred.
Reaction MakeReaction(std::string_view projectile, std::string_view target,
                      std::string_view ejectile, std::string_view residual,
                      const ReactionOptions& options = {});
// "12C(d,p)13C", "197Au(12C,12C)", "12C(p,p')12C", blanks allowed; the residual after the
// parenthesis may be left out.
Reaction ParseReaction(std::string_view notation, const ReactionOptions& options = {});

// Ground-state Q value (MeV) of a + A -> b + B from the AME2020 atomic mass excesses; Z
// and A must be conserved and all four nuclides in the table (else Error).
double QValue(const Nuclide& projectile, const Nuclide& target, const Nuclide& ejectile,
              const Nuclide& residual);

enum class Mechanics {
  Relativistic,
  // The ratio tables' formulas: kinetic energy m v^2 / 2, masses not changed by Q (the
  // outgoing masses split m1 + m2 in the ratio m3 : m4), and the tables' five-decimal pi
  // for every conversion between degrees and radians.
  Classical,
};
std::string_view MechanicsName(Mechanics mechanics);  // "relativistic", "classical"

// The least beam energy (MeV) at which the channel opens: 0 for Q >= 0, otherwise
// -Q (m1 + m2 + m3 + m4) / (2 m2) relativistically and -Q (m1 + m2) / m2 classically.
double ThresholdEnergy(const Reaction& reaction, Mechanics mechanics = Mechanics::Relativistic);

enum class Branch {
  High = 1,   // the larger ejectile energy (the only one where there is one)
  Low = -1,   // the smaller one, below the maximum angle when the ejectile has two
};
std::string_view BranchName(Branch branch);  // "high", "low"

// One solution at one angle.
struct KinematicPoint {
  double ejectileAngle = 0;   // degrees, laboratory, 0..180
  Branch branch = Branch::High;
  double ejectileEnergy = 0;  // MeV, laboratory kinetic energy
  double cmAngle = 0;         // degrees, centre-of-mass angle of the ejectile, 0..180
  double jacobian = 0;        // dOmega_cm / dOmega_lab of the ejectile
  double recoilAngle = 0;     // degrees, laboratory angle of the residual, 0..180, on the
                              // other side of the beam
  double recoilEnergy = 0;    // MeV, laboratory kinetic energy of the residual
};

// The centre-of-mass quantities at one beam energy.
struct CentreOfMass {
  double beamEnergy = 0;       // MeV, laboratory kinetic energy of the projectile
  double threshold = 0;        // MeV, ThresholdEnergy
  double totalEnergy = 0;      // MeV, sqrt(s); classically m1 + m2 + the c.m. kinetic energy
  double incomingCmEnergy = 0; // MeV, kinetic energy in the c.m. before the reaction
  double outgoingCmEnergy = 0; // MeV, kinetic energy in the c.m. after it (incoming + Q)
  double ejectileCmEnergy = 0; // MeV, kinetic energy of the ejectile in the c.m.
  double residualCmEnergy = 0; // MeV
  double cmMomentum = 0;       // MeV/c, momentum of either product in the c.m.
  double betaCm = 0;           // velocity of the c.m. in the laboratory / c
  double gammaCm = 1;
  // The ejectile moves more slowly in the c.m. than the c.m. itself: two energies per
  // angle up to maxEjectileAngle.
  bool ejectileTwoBranches = false;
  double maxEjectileAngle = 180;  // degrees
  bool recoilTwoBranches = false;
  double maxRecoilAngle = 180;    // degrees
};

// The kinematics of one reaction at one beam energy, prepared for any number of angles.
class TwoBody {
 public:
  // Throws Error when the beam energy is not a finite number above the threshold.
  TwoBody(const Reaction& reaction, double beamEnergy,
          Mechanics mechanics = Mechanics::Relativistic);

  const Reaction& reaction() const { return reaction_; }
  Mechanics mechanics() const { return mechanics_; }
  const CentreOfMass& cm() const { return cm_; }

  // The solutions at laboratory angle `ejectileAngle` (degrees, 0..180): none beyond the
  // maximum angle, the high branch first. Throws Error for an angle outside 0..180.
  std::vector<KinematicPoint> AtAngle(double ejectileAngle) const;
  // The one solution at centre-of-mass angle `cmAngle` (degrees, 0..180): a whole curve
  // of both branches without gaps, for plots.
  KinematicPoint AtCmAngle(double cmAngle) const;
  // AtAngle for every angle in order.
  std::vector<KinematicPoint> Sweep(const std::vector<double>& ejectileAngles) const;

 private:
  void SetBranches(double ejectileRatio, double recoilRatio, double ejectileMax, double recoilMax);
  KinematicPoint Classical(double angle, int sgn) const;
  KinematicPoint FromCm(double cmAngleRad) const;

  Reaction reaction_;
  Mechanics mechanics_;
  double beamEnergy_;
  CentreOfMass cm_;
  // Relativistic: the beam's momentum and the total energy, MeV/c and MeV.
  double p1_ = 0, eTotal_ = 0, ejectileCmTotal_ = 0;
  // Classical: the ratio tables' quantities.
  RatioKinematics ratio_{};
};

// The missing-mass inverse: from the ejectile's measured laboratory energy at a
// laboratory angle, the excitation energy of the residual (MeV; negative when the energy
// is above what the ground state allows). The reaction's ejectile excitation is kept,
// its residual excitation ignored. Throws Error for an angle outside 0..180, an energy
// that is not positive and finite, a beam below threshold, or an energy and angle no
// residual mass fits.
struct MissingMassResult {
  double residualExcitation = 0;  // MeV
  double residualMass = 0;        // MeV/c^2, m4 including the excitation
};
MissingMassResult MissingMass(const Reaction& reaction, double beamEnergy, double ejectileEnergy,
                              double ejectileAngle, Mechanics mechanics = Mechanics::Relativistic);

// Where the numbers come from, one line (the mass table's source).
std::string_view MassSource();

}  // namespace kintab
