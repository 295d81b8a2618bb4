// Energies and angles from kintab's command line: the matter layer's unit parser, with
// the plain numbers of the dialogue read as MeV.

#include "kintab/quantities.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "common/charconv.h"
#include "ravost/matter/units.h"
#include "ravost/physics/error.h"

namespace kintab {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The number of `text` when the whole text is one; with the unit it had ("" or "deg").
bool PlainNumber(std::string_view text, double& value, std::string_view allowedUnit = {}) {
  text = Trim(text);
  if (!allowedUnit.empty() && text.ends_with(allowedUnit)) text = Trim(text.substr(0, text.size() - allowedUnit.size()));
  const char* begin = text.data() + (!text.empty() && text.front() == '+');
  const auto [end, ec] = nt::ParseDouble(begin, text.data() + text.size(), value);
  return ec == std::errc() && end != begin && end == text.data() + text.size() && std::isfinite(value);
}

ravost::matter::Energy Parse(const std::string& text, const std::string& option) {
  double plain = 0;
  if (PlainNumber(text, plain)) {
    if (plain < 0) throw ArgumentError(option + " \"" + text + "\" must not be negative");
    return {plain, false};  // MeV, as the dialogue reads them
  }
  try {
    return ravost::matter::ParseEnergy(text);
  } catch (const ravost::Error& e) {
    throw ArgumentError(option + ": " + e.what());
  }
}

}  // namespace

double ReadBeamEnergy(const std::string& text, int massNumber, const std::string& option) {
  return ravost::matter::TotalEnergy(Parse(text, option), massNumber);
}

double ReadEnergy(const std::string& text, const std::string& option) {
  const ravost::matter::Energy e = Parse(text, option);
  if (e.perNucleon) throw ArgumentError(option + " \"" + text + "\" must be a total energy, not per nucleon");
  return e.value;
}

double ReadSignedEnergy(const std::string& text, const std::string& option) {
  const std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '-') return -ReadEnergy(std::string(t.substr(1)), option);
  return ReadEnergy(text, option);
}

double ReadAngle(const std::string& text, const std::string& option) {
  double v = 0;
  if (!PlainNumber(text, v, "deg") && !PlainNumber(text, v, "\u00b0"))
    throw ArgumentError(option + " \"" + text + "\" is not an angle in degrees (use e.g. 30 or 30deg)");
  return v;
}

}  // namespace kintab
