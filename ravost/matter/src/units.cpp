// Quantities with units: one table of unit spellings and conversion factors.
#include "ravost/matter/units.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/charconv.h"
#include "ravost/physics/error.h"
#include "text.h"
#include "units_detail.h"

namespace ravost::matter {

namespace {

using detail::Show;

enum Variant { kTotal = 0, kPerNucleon = 1, kAreal = 0, kLinear = 1, kAtoms = 2 };

struct Unit {
  std::string spelling;
  QuantityKind kind;
  double factor;      // to MeV, mg/cm^2, um, atoms/cm^2, g/cm^3, Pa or K
  double offset = 0;  // added after the factor (degrees Celsius)
  int variant = 0;    // energy: total or per nucleon; thickness: areal, linear, atoms
  bool anyCase = false;
  std::string lower = {};  // the spelling in lower case, filled once the table is made
};

const std::vector<Unit>& Units() {
  static const std::vector<Unit> units = [] {
    std::vector<Unit> u;
    // Energies. Case does not matter ("Mev", "KEV"): no unit of another size hides there.
    const std::pair<const char*, double> energies[] = {
        {"eV", 1e-6}, {"keV", 1e-3}, {"MeV", 1}, {"GeV", 1e3}, {"TeV", 1e6}};
    for (const auto& [name, f] : energies) {
      const std::string e = name;
      u.push_back({e, QuantityKind::Energy, f, 0, kTotal, true});
      for (const char* per : {"/u", "/A", "/n", "/nucleon", "/amu"})
        u.push_back({e + per, QuantityKind::Energy, f, 0, kPerNucleon, true});
      u.push_back({"A" + e, QuantityKind::Energy, f, 0, kPerNucleon, true});
    }
    // Thicknesses: areal (mg/cm^2), linear (um), atoms per cm^2.
    const char* areas[] = {"cm2", "cm^2", "cm\u00b2"};
    const std::pair<const char*, double> masses[] = {
        {"ug", 1e-3}, {"\u00b5g", 1e-3}, {"\u03bcg", 1e-3}, {"mg", 1}, {"g", 1e3}};
    for (const auto& [m, f] : masses)
      for (const char* a : areas)
        u.push_back({std::string(m) + "/" + a, QuantityKind::Thickness, f, 0, kAreal});
    for (const char* a : {"kg/m2", "kg/m^2", "kg/m\u00b2"})
      u.push_back({a, QuantityKind::Thickness, 100, 0, kAreal});
    const std::pair<const char*, double> lengths[] = {
        {"nm", 1e-3}, {"um", 1}, {"\u00b5m", 1}, {"\u03bcm", 1}, {"mkm", 1}, {"micron", 1},
        {"microns", 1}, {"mm", 1e3}, {"cm", 1e4}, {"m", 1e6}};
    for (const auto& [l, f] : lengths) u.push_back({l, QuantityKind::Thickness, f, 0, kLinear});
    for (const char* at : {"atoms", "atom", "at"})
      for (const char* a : areas)
        u.push_back({std::string(at) + "/" + a, QuantityKind::Thickness, 1, 0, kAtoms});
    // Densities, g/cm^3.
    for (const char* v : {"cm3", "cm^3", "cm\u00b3", "cc", "ml", "mL"})
      u.push_back({std::string("g/") + v, QuantityKind::Density, 1});
    for (const char* v : {"kg/m3", "kg/m^3", "kg/m\u00b3", "mg/cm3", "mg/cm^3", "mg/cm\u00b3",
                          "g/l", "g/L", "mg/ml", "mg/mL"})
      u.push_back({v, QuantityKind::Density, 1e-3});
    // Pressures, Pa.
    const std::pair<const char*, double> pressures[] = {
        {"Pa", 1},          {"hPa", 1e2},      {"kPa", 1e3},
        {"MPa", 1e6},       {"mbar", 1e2},     {"bar", 1e5},
        {"Torr", 101325.0 / 760}, {"torr", 101325.0 / 760}, {"mmHg", 133.322387415},
        {"atm", 101325},    {"psi", 6894.757293168}};
    for (const auto& [p, f] : pressures) u.push_back({p, QuantityKind::Pressure, f});
    // Temperatures, K.
    u.push_back({"K", QuantityKind::Temperature, 1, 0});
    for (const char* c : {"degC", "\u00b0C", "\u2103", "C"})
      u.push_back({c, QuantityKind::Temperature, 1, 273.15});
    for (Unit& unit : u) unit.lower = detail::Lower(unit.spelling);
    return u;
  }();
  return units;
}

const Unit* FindUnit(std::string_view spelling, QuantityKind kind) {
  for (const Unit& u : Units())
    if ((kind == QuantityKind::None || u.kind == kind) && u.spelling == spelling) return &u;
  const std::string lower = detail::Lower(spelling);
  for (const Unit& u : Units())
    if ((kind == QuantityKind::None || u.kind == kind) && u.anyCase && u.lower == lower)
      return &u;
  return nullptr;
}

const char* KindName(QuantityKind kind) {
  switch (kind) {
    case QuantityKind::Energy: return "energy";
    case QuantityKind::Thickness: return "thickness";
    case QuantityKind::Density: return "density";
    case QuantityKind::Pressure: return "pressure";
    case QuantityKind::Temperature: return "temperature";
    case QuantityKind::None: break;
  }
  return "quantity";
}

const char* Article(QuantityKind kind) { return kind == QuantityKind::Energy ? "an" : "a"; }

const char* UnitHint(QuantityKind kind) {
  switch (kind) {
    case QuantityKind::Energy: return "use MeV, MeV/u, keV, AMeV, ...";
    case QuantityKind::Thickness: return "use mg/cm2, um, ...";
    case QuantityKind::Density: return "use g/cm3, kg/m3, ...";
    case QuantityKind::Pressure: return "use mbar, Pa, Torr, atm, ...";
    case QuantityKind::Temperature: return "use K or degC";
    case QuantityKind::None: break;
  }
  return "";
}

const char* Example(QuantityKind kind) {
  switch (kind) {
    case QuantityKind::Energy: return "10MeV/u";
    case QuantityKind::Thickness: return "2um";
    case QuantityKind::Density: return "1.2g/cm3";
    case QuantityKind::Pressure: return "50mbar";
    case QuantityKind::Temperature: return "293K";
    case QuantityKind::None: break;
  }
  return "";
}

struct Split {
  std::string_view number;
  std::string unit;        // without blanks
  std::string_view shown;  // as typed, for messages
};

Split SplitQuantity(std::string_view text) {
  const std::size_t n = detail::NumberLength(text);
  Split s{text.substr(0, n), {}, detail::Trim(text.substr(n))};
  for (char c : text.substr(n))
    if (!detail::IsSpace(c)) s.unit += c;
  return s;
}

// number * factor; a factor that is the inverse of a whole number (1e-3, 1e-9) divides by
// that number instead, so that decimal values convert correctly rounded: "940 kg/m3" is
// 0.94 g/cm3, not 0.9400000000000001.
double Scaled(double number, double factor) {
  if (factor < 1) {
    const double divisor = std::round(1 / factor);
    if (std::abs(divisor * factor - 1) < 1e-12) return number / divisor;
  }
  return number * factor;
}

struct Parsed {
  double value;
  const Unit* unit;
};

Parsed Parse(std::string_view input, QuantityKind kind) {
  const std::string_view text = detail::Trim(input);
  const std::string name = KindName(kind);
  if (text.empty())
    throw Error("no " + name + " given: expected a number with its unit, e.g. " + Example(kind));
  const Split s = SplitQuantity(text);
  const auto quoted = [&] { return detail::Quoted(text); };  // for the messages alone
  if (s.number.empty())
    throw Error(quoted() + " is not " + Article(kind) + " " + name +
                ": expected a number with its unit, e.g. " + Example(kind));
  if (s.unit.empty())
    throw Error(quoted() + " has no unit: give the " + name + " with its unit (" + UnitHint(kind) +
                ")");
  const Unit* unit = FindUnit(s.unit, kind);
  if (!unit) {
    const Unit* other = FindUnit(s.unit, QuantityKind::None);
    if (other)
      throw Error("unit " + detail::Quoted(s.shown) + " is " + Article(other->kind) + " " +
                  KindName(other->kind) + " unit, not " + Article(kind) + " " + name + " unit (" +
                  UnitHint(kind) + ")");
    throw Error("unit " + detail::Quoted(s.shown) + " is not " + Article(kind) + " " + name +
                " unit (" + UnitHint(kind) + ")");
  }
  double number = 0;
  if (!detail::ToNumber(s.number, number))
    throw Error(quoted() + ": the number " + std::string(s.number) + " is out of range");
  const double value = Scaled(number, unit->factor) + unit->offset;
  if (!std::isfinite(value)) throw Error(quoted() + ": the number is out of range");
  switch (kind) {
    case QuantityKind::Energy:
    case QuantityKind::Thickness:
      if (value < 0) throw Error(quoted() + ": " + Article(kind) + " " + name + " cannot be negative");
      break;
    case QuantityKind::Temperature:
      if (!(value > 0))
        throw Error(quoted() + " is at or below absolute zero (0 K)");
      break;
    default:
      if (!(value > 0)) throw Error(quoted() + ": " + Article(kind) + " " + name + " must be positive");
  }
  return {value, unit};
}

// A plain decimal number and "MeV" or "MeV/u" ("219.6357MeV"), the form of a large batch's
// energies, read without the general split; the same value as the general reading gives
// it. Anything else (blanks, signs, exponents, other units, errors) is left to that.
std::optional<Energy> PlainMeV(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && detail::IsDigit(text[i])) ++i;
  if (i == 0) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = i++;
    while (i < text.size() && detail::IsDigit(text[i])) ++i;
    if (i == point + 1) return std::nullopt;
  }
  const std::string_view unit = text.substr(i);
  const bool perNucleon = unit == "MeV/u";
  if (!perNucleon && unit != "MeV") return std::nullopt;
  double value = 0;
  if (!detail::ToNumber(text.substr(0, i), value)) return std::nullopt;
  return Energy{value, perNucleon};
}

}  // namespace

Energy ParseEnergy(std::string_view text) {
  if (const std::optional<Energy> plain = PlainMeV(text)) return *plain;
  const Parsed p = Parse(text, QuantityKind::Energy);
  return {p.value, p.unit->variant == kPerNucleon};
}

double TotalEnergy(const Energy& energy, int massNumber) {
  if (massNumber < 1) throw Error("mass number " + std::to_string(massNumber) + " is below 1");
  if (!energy.perNucleon) return energy.value;
  const double total = energy.value * massNumber;
  if (!std::isfinite(total)) {
    char value[32];
    char* end = nt::FormatShortest(value, value + sizeof value, energy.value).ptr;
    throw Error("the energy " + std::string(value, end) + " MeV/u times the mass number " +
                std::to_string(massNumber) + " is beyond double precision");
  }
  return total;
}

double EnergyPerNucleon(const Energy& energy, int massNumber) {
  if (massNumber < 1) throw Error("mass number " + std::to_string(massNumber) + " is below 1");
  return energy.perNucleon ? energy.value : energy.value / massNumber;
}

Thickness ParseThickness(std::string_view text) {
  const Parsed p = Parse(text, QuantityKind::Thickness);
  const Thickness::Kind kind = p.unit->variant == kLinear  ? Thickness::Kind::Linear
                               : p.unit->variant == kAtoms ? Thickness::Kind::Atoms
                                                           : Thickness::Kind::Areal;
  return {kind, p.value};
}

double ParseDensity(std::string_view text) { return Parse(text, QuantityKind::Density).value; }
double ParsePressure(std::string_view text) { return Parse(text, QuantityKind::Pressure).value; }
double ParseTemperature(std::string_view text) {
  return Parse(text, QuantityKind::Temperature).value;
}

QuantityKind KindOf(std::string_view input) {
  const std::string_view text = detail::Trim(input);
  const Split s = SplitQuantity(text);
  if (s.number.empty() || s.unit.empty()) return QuantityKind::None;
  const Unit* unit = FindUnit(s.unit, QuantityKind::None);
  return unit ? unit->kind : QuantityKind::None;
}

}  // namespace ravost::matter

namespace ravost::matter::detail {

QuantityKind NearestKind(std::string_view text) {
  const Split s = SplitQuantity(Trim(text));
  if (s.unit.empty()) return QuantityKind::None;
  // Near means a letter or two away and less than half of the spelling changed: "mbr" is
  // near "mbar", but "ft" is not near "eV". Two kinds equally near tell nothing.
  const std::string lower = Lower(s.unit);
  QuantityKind best = QuantityKind::None;
  std::size_t bestDistance = 3;
  for (const Unit& u : Units()) {
    const std::size_t d = EditDistance(lower, u.lower, 2);
    if (d > 2 || 2 * d >= std::max(lower.size(), u.lower.size())) continue;
    if (d < bestDistance) {
      bestDistance = d;
      best = u.kind;
    } else if (d == bestDistance && u.kind != best) {
      best = QuantityKind::None;
    }
  }
  return best;
}

}  // namespace ravost::matter::detail
