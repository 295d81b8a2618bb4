// The commands of kintab beside its dialogue: `kintab reaction` (named nuclides,
// relativistic or classical kinematics, the missing mass, the products through target
// and detectors) and `kintab ratios` (the dialogue's mass-ratio tables from arguments).
// Each takes its arguments as typed and returns the exit status; errors go to `errors`
// as one line naming the bad value.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ravost/output/table.h"

namespace kintab {

// Exit status of the commands, beside the dialogue's (run.h).
enum CommandExit : int {
  kCommandOk = 0,
  kCommandUsage = 2,    // a text that cannot be read: a name, an energy, a list, a format
  kCommandRefused = 3,  // values the computation refuses: below threshold, not conserved...
  kCommandOutput = 4,   // the output cannot be written
};

struct ReactionArgs {
  std::string reaction;  // "12C(d,p)13C"; or the four names below
  std::string projectile, target, ejectile, residual;
  std::string energy;               // "15MeV", "2.5MeV/u", "15" (MeV)
  std::string excitation;           // of the residual
  std::string ejectileExcitation;
  std::string q;                    // typed ground-state Q value
  std::string angles = "0:180:5";   // degrees
  bool classical = false;
  bool allowUnbound = false;
  std::string measuredEnergy;       // the missing mass: with `angle`
  std::string angle;
  std::string targetLayer;          // "C 1mg/cm2"
  std::string depth;                // "0.25mg/cm2", "1um"
  std::string tilt;                 // degrees
  std::vector<std::string> detectors;
  bool recoil = false;
  std::vector<std::string> recoilDetectors;
  std::string model = "fit";
  std::string format;               // empty: by the output, as the ravost commands do
  std::string output = "-";
  std::string commandLine;          // for the provenance
};

struct RatiosArgs {
  double e1 = 0, m1 = 0, m2 = 0;
  int prq = 0;
  double z = 0, a = 0, step = 10;
  std::optional<double> qgg;
  std::vector<double> ratios;
  std::string format = "blocks";  // the dialogue's result blocks, or a writer format
  std::string output = "-";
  std::string commandLine;
};

int RunReaction(const ReactionArgs& args, std::ostream& errors);
int RunRatios(const RatiosArgs& args, std::ostream& errors);

// Laboratory angles from text: "0:180:2" (first:last:step, the last included when the
// steps meet it), "10,20,45", "30", or a mix ("5,10:40:10"), each in 0..180 degrees.
// Throws std::invalid_argument naming the bad part.
std::vector<double> ParseAngles(const std::string& text);

}  // namespace kintab
