// Quantities on kintab's command line: energies with their units ("15MeV", "2.5MeV/u",
// "1.2GeV"; a plain number is MeV, as in the dialogue) and angles in degrees ("30",
// "30deg"). Each throws ArgumentError naming the option and the text.
#pragma once

#include <stdexcept>
#include <string>

namespace kintab {

// A text on the command line that cannot be read (exit status 2).
class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The beam's total kinetic energy (MeV) of a projectile of mass number `massNumber`;
// per-nucleon units are multiplied by it.
double ReadBeamEnergy(const std::string& text, int massNumber, const std::string& option);
// An energy in MeV, total units only (excitation, measured energy); may not be negative.
double ReadEnergy(const std::string& text, const std::string& option);
// An energy in MeV that may be negative (a Q value): "-1.644MeV", "-1644keV".
double ReadSignedEnergy(const std::string& text, const std::string& option);
// An angle in degrees: "30", "30deg"; any finite value (the caller checks its range).
double ReadAngle(const std::string& text, const std::string& option);

}  // namespace kintab
