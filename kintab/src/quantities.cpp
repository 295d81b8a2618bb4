// Energies and angles from kintab's command line.

#include "kintab/quantities.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kintab {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The leading number of `text` and the rest (its unit), blanks between them allowed.
bool SplitNumber(std::string_view text, double& value, std::string_view& unit) {
  text = Trim(text);
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc() || end == begin || !std::isfinite(value)) return false;
  unit = Trim(text.substr(static_cast<std::size_t>(end - text.data())));
  return true;
}

struct EnergyText {
  double value = 0;  // MeV, or MeV/u when perNucleon
  bool perNucleon = false;
};

EnergyText ParseEnergyText(const std::string& text, const std::string& option) {
  double v = 0;
  std::string_view unit;
  if (!SplitNumber(text, v, unit))
    throw ArgumentError(option + " \"" + text + "\" is not an energy (use e.g. 15MeV, 2.5MeV/u or 15)");
  EnergyText e;
  std::string_view base = unit;
  if (base.size() > 2 && (base.ends_with("/u") || base.ends_with("/A"))) {
    e.perNucleon = true;
    base.remove_suffix(2);
  } else if (base.size() > 1 && base.front() == 'A') {
    e.perNucleon = true;
    base.remove_prefix(1);
  }
  double scale = 0;
  if (unit.empty()) scale = 1;  // a plain number: MeV
  else if (base == "eV") scale = 1e-6;
  else if (base == "keV") scale = 1e-3;
  else if (base == "MeV") scale = 1;
  else if (base == "GeV") scale = 1e3;
  if (scale == 0)
    throw ArgumentError(option + " \"" + text + "\": \"" + std::string(unit) +
                        "\" is not an energy unit (use eV, keV, MeV, GeV, or per nucleon MeV/u)");
  e.value = v * scale;
  return e;
}

}  // namespace

double ReadBeamEnergy(const std::string& text, int massNumber, const std::string& option) {
  const EnergyText e = ParseEnergyText(text, option);
  return e.perNucleon ? e.value * massNumber : e.value;
}

double ReadSignedEnergy(const std::string& text, const std::string& option) {
  const EnergyText e = ParseEnergyText(text, option);
  if (e.perNucleon) throw ArgumentError(option + " \"" + text + "\" must be a total energy, not per nucleon");
  return e.value;
}

double ReadEnergy(const std::string& text, const std::string& option) {
  const double v = ReadSignedEnergy(text, option);
  if (v < 0) throw ArgumentError(option + " \"" + text + "\" must not be negative");
  return v;
}

double ReadAngle(const std::string& text, const std::string& option) {
  double v = 0;
  std::string_view unit;
  if (!SplitNumber(text, v, unit) || !(unit.empty() || unit == "deg" || unit == "\u00b0"))
    throw ArgumentError(option + " \"" + text + "\" is not an angle in degrees (use e.g. 30 or 30deg)");
  return v;
}

}  // namespace kintab
