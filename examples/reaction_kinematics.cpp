// Two-body kinematics: 12C(d,p)13C at 15 MeV to the 3.089 MeV state, the proton's and the
// recoil's energies and angles at a few laboratory angles.
#include <cstdio>

#include "kintab/core/reaction.h"

int main() {
  const kintab::Reaction r = kintab::ParseReaction("12C(d,p)13C", {.residualExcitation = 3.089});
  const kintab::TwoBody k(r, 15.0);  // MeV
  std::printf("%s, Q = %.4f MeV (ground state %.4f MeV) at 15 MeV\n", r.Notation().c_str(), r.Q(),
              r.groundStateQ);
  std::printf("%8s %10s %10s %12s %12s\n", "lab deg", "Ep (MeV)", "cm deg", "recoil deg",
              "E13C (MeV)");
  for (double angle : {0.0, 15.0, 30.0, 60.0, 90.0, 150.0})
    for (const kintab::KinematicPoint& p : k.AtAngle(angle))
      std::printf("%8.1f %10.4f %10.3f %12.3f %12.4f\n", p.ejectileAngle, p.ejectileEnergy,
                  p.cmAngle, p.recoilAngle, p.recoilEnergy);
}
