// Materials and layers from text.
#include "ravost/matter/material_text.h"

#include <cmath>
#include <string>
#include <vector>

#include "ravost/data/elements.h"
#include "ravost/matter/formula.h"
#include "ravost/matter/table.h"
#include "ravost/physics/error.h"
#include "table_detail.h"
#include "text.h"
#include "units_detail.h"

namespace ravost::matter {

namespace {

using detail::Quoted;
using detail::Show;

constexpr double kGasConstant = 8.314462618;  // J/(mol K), CODATA 2018
constexpr double kAvogadro = 6.02214076e23;   // 1/mol, exact since 2019
constexpr double kStandardTemperature = 293.15;  // K
constexpr double kStandardPressure = 101325;     // Pa

// A condensed table material with the same elements in the same proportions of atoms,
// for hints.
const TableMaterial* SameComposition(const physics::Material& material) {
  const auto& components = material.spec().components;
  const auto& fractions = material.atomFractions();
  for (const TableMaterial& t : Materials()) {
    if (t.components.size() != components.size() || t.phase == physics::Phase::Gas) continue;
    double total = 0;
    for (const physics::Component& c : t.components)
      total += t.basis == physics::Basis::Atoms ? c.amount : c.amount / c.a;
    bool same = true;
    for (std::size_t k = 0; k < components.size() && same; ++k) {
      const physics::Component& c = t.components[k];
      const double atoms = (t.basis == physics::Basis::Atoms ? c.amount : c.amount / c.a) / total;
      same = components[k].z == c.z && std::abs(fractions[k] - atoms) < 1e-6;
    }
    if (same) return &t;
  }
  return nullptr;
}

// The mean mass of the material's atoms, g/mol.
double MeanAtomicMass(const physics::Material& material) {
  const auto& components = material.spec().components;
  double mass = 0;
  for (std::size_t k = 0; k < components.size(); ++k)
    mass += material.atomFractions()[k] * components[k].a;
  return mass;
}

struct Source {
  physics::MaterialSpec spec;
  double molarMass = 0;  // g/mol, for the gas law (of a table material: MolarMass(*table))
  double temperature = kStandardTemperature, pressure = kStandardPressure;  // the density's
  const TableMaterial* table = nullptr;
};

Source FromTable(const TableMaterial& t) {
  Source s;
  s.table = &t;
  s.spec = detail::TableSpec(t);
  s.temperature = t.temperature;
  s.pressure = t.pressure;
  return s;
}

Source FromFormula(std::string_view text) {
  std::vector<FormulaElement> elements;
  try {
    elements = ParseFormula(text);
  } catch (const Error& e) {
    const std::string hint = DidYouMean(text);
    const bool formulaLike =
        !text.empty() && (detail::IsUpper(text[0]) || detail::IsDigit(text[0]) ||
                          text[0] == '(' || text[0] == '[');
    if (!formulaLike) {
      const std::string message = "no material named " + Quoted(text);
      // "si", "csi": a name of the table in another case; its formula aliases are matched
      // as written, and "SI" would be sulfur and iodine.
      const auto near = SuggestMaterials(text, 1);
      if (!near.empty() && detail::Normalised(near.front()) == detail::Normalised(text))
        throw Error(message + "; " + hint);
      // "h2o": a formula typed in lower case?
      std::string upper(text);
      for (char& c : upper)
        if (detail::IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
      bool upperReads = true;
      try {
        ParseFormula(upper);
      } catch (const Error&) {
        upperReads = false;
      }
      if (upperReads && !FindMaterial(upper))
        throw Error(message + "; as a formula it is written with capitals: " + Quoted(upper));
      if (!hint.empty()) throw Error(message + "; " + hint);
      throw Error(message + " (nor is it a formula: element symbols begin with a capital)");
    }
    if (!hint.empty())
      throw Error(std::string(e.what()) + "; no material of that name either (" + hint + ")");
    throw;
  }
  Source s;
  s.spec.name = std::string(text);
  for (const FormulaElement& e : elements) {
    if (e.z > physics::kMaxZ)
      throw Error(std::string(data::Element(e.z)->symbol) + " (Z = " + std::to_string(e.z) +
                  ") in " + Quoted(text) + " lies beyond the elements the stopping model knows (Z "
                  "up to " + std::to_string(physics::kMaxZ) + ")");
    s.spec.components.push_back({e.z, e.atomicMass, e.atoms});
  }
  s.spec.basis = physics::Basis::Atoms;
  s.spec.phase = physics::Phase::Solid;
  s.molarMass = MolarMass(elements);
  // A lone atom of an element whose gas is molecular is that molecule, as the table's "H"
  // and "N" are: "D" is D2 and "[15]N" is 15N2 to the gas law (an atomic D gas would have
  // half the density of the deuterium meant).
  if (elements.size() == 1 && elements[0].atoms == 1)
    if (const TableMaterial* t = FindMaterial(data::Element(elements[0].z)->symbol);
        t && t->phase == physics::Phase::Gas && !t->formula.empty()) {
      const std::vector<FormulaElement> molecule = ParseFormula(t->formula);
      if (molecule.size() == 1) s.molarMass *= molecule[0].atoms;
    }
  return s;
}

}  // namespace

physics::Material MakeMaterial(std::string_view nameOrFormula, const MaterialOptions& options) {
  const std::string_view name = detail::Trim(nameOrFormula);
  if (name.empty())
    throw Error("no material given: expected a name (water, mylar, Si, ...) or a formula (H2O, "
                "C4H10, ...)");
  const TableMaterial* t = FindMaterial(name);
  if (t && !options.density && !options.pressure && !options.temperature &&
      !options.meanExcitation && !options.phase)
    return detail::PreparedTableMaterial(*t);
  Source s = t ? FromTable(*t) : FromFormula(name);
  physics::MaterialSpec& spec = s.spec;

  if (options.phase) {
    // The table's reference data are those of its state: water as a gas is not liquid
    // water to the evaluated tables.
    if ((*options.phase == physics::Phase::Gas) != (spec.phase == physics::Phase::Gas)) {
      spec.referenceId = 0;
      spec.referenceMeanExcitation.reset();
    }
    spec.phase = *options.phase;
  }
  if (options.pressure || options.temperature) {
    if (spec.phase != physics::Phase::Gas) {
      if (s.table || options.phase)
        throw Error("a pressure or temperature is for a gas, and " + Quoted(spec.name) + " is " +
                    std::string(PhaseName(spec.phase)) + " (add \"gas\" to take it as one)");
      spec.phase = physics::Phase::Gas;  // "C4H10 50mbar": a formula with a pressure is a gas
    }
    if (options.density)
      throw Error("both a density and a pressure or temperature for " + Quoted(spec.name) +
                  ": give one or the other");
    const double p = options.pressure.value_or(s.pressure);         // Pa
    const double temperature = options.temperature.value_or(s.temperature);  // K
    if (!(p > 0) || !std::isfinite(p))
      throw Error("the pressure " + Show(p) + " Pa of " + Quoted(spec.name) + " is not positive");
    if (!(temperature > 0) || !std::isfinite(temperature))
      throw Error("the temperature " + Show(temperature) + " K of " + Quoted(spec.name) +
                  " is not above 0 K");
    if (s.table) s.molarMass = MolarMass(*s.table);  // its formula read only for the gas law
    if (!(s.molarMass > 0))
      throw Error("no molar mass for " + Quoted(spec.name) + ": give its density instead");
    // Ideal gas: rho = p M / (R T), in g/m^3, then g/cm^3.
    spec.density = p * s.molarMass / (kGasConstant * temperature) * 1e-6;
  }
  if (options.density) spec.density = *options.density;
  if (options.meanExcitation) spec.meanExcitation = *options.meanExcitation;
  return physics::Material(std::move(spec));
}

namespace {

struct TextParts {
  std::string name;
  MaterialOptions options;
  std::optional<Thickness> thickness;
  std::string thicknessText;
};

bool IsBareNumber(std::string_view s) {
  return !s.empty() && detail::NumberLength(s) == s.size();
}

// Blank-separated tokens; "50 mbar" is one token "50mbar", "I = 173 eV" is "I=173eV", and
// so is a number with a unit misspelt ("20 degF"), for the unit parser's message.
std::vector<std::string> Tokens(std::string_view text) {
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (detail::IsSpace(c)) {
      std::size_t j = i;
      while (j < text.size() && detail::IsSpace(text[j])) ++j;
      const bool aroundEquals =
          (!joined.empty() && joined.back() == '=') || (j < text.size() && text[j] == '=');
      if (!aroundEquals) joined += ' ';
      i = j - 1;
    } else {
      joined += c;
    }
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : joined + ' ') {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const std::string_view number =
        w.size() > 2 && (w[0] == 'I' || w[0] == 'i') && w[1] == '=' ? std::string_view(w).substr(2)
                                                                     : std::string_view(w);
    if (i + 1 < words.size() && IsBareNumber(number) &&
        (KindOf("1" + words[i + 1]) != QuantityKind::None ||
         detail::NearestKind("1" + words[i + 1]) != QuantityKind::None)) {
      tokens.push_back(w + words[i + 1]);
      ++i;
    } else {
      tokens.push_back(w);
    }
  }
  return tokens;
}

bool IsState(const std::string& lower) {
  return lower == "gas" || lower == "gaseous" || lower == "liquid" || lower == "solid";
}

bool IsOption(const std::string& token) {
  const std::string lower = detail::Lower(token);
  return IsState(lower) || lower.rfind("i=", 0) == 0 || detail::NumberLength(token) > 0;
}

TextParts Split(std::string_view text, bool layer) {
  const std::vector<std::string> tokens = Tokens(text);
  TextParts parts;
  if (tokens.empty())
    throw Error(std::string(layer ? "no layer given: expected a material and a thickness, e.g. "
                                    "\"mylar 2um\""
                                  : "no material given: expected a name (water, mylar, Si, ...) "
                                    "or a formula (H2O, C4H10, ...)"));
  // The name; names of several words ("stainless steel") are the table's with '_'.
  std::size_t next = 1;
  parts.name = tokens[0];
  for (std::size_t n = std::min<std::size_t>(tokens.size(), 3); n >= 2; --n) {
    std::string joined = tokens[0];
    bool words = true;
    for (std::size_t k = 1; k < n; ++k) {
      words = words && !IsOption(tokens[k]);
      joined += "_" + tokens[k];
    }
    if (words && FindMaterial(joined)) {
      parts.name = joined;
      next = n;
      break;
    }
  }
  const std::string after = " after " + Quoted(parts.name);
  const auto twice = [&](const char* what, const std::string& token) {
    throw Error(std::string("two ") + what + " in " + Quoted(detail::Trim(text)) + " (" +
                Quoted(token) + " is the second)");
  };
  for (std::size_t i = next; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const std::string lower = detail::Lower(token);
    if (IsState(lower)) {
      if (parts.options.phase) twice("states", token);
      parts.options.phase = lower == "liquid" ? physics::Phase::Liquid
                            : lower == "solid" ? physics::Phase::Solid
                                               : physics::Phase::Gas;
      continue;
    }
    if (lower.rfind("i=", 0) == 0) {
      if (parts.options.meanExcitation) twice("mean excitation energies", token);
      const std::string value = token.substr(2);
      if (IsBareNumber(value))
        throw Error(Quoted(token) + " has no unit: write the mean excitation energy with one, "
                    "e.g. I=75eV");
      const Energy e = ParseEnergy(value);
      if (e.perNucleon)
        throw Error(Quoted(token) + ": a mean excitation energy is not per nucleon (e.g. I=75eV)");
      parts.options.meanExcitation = e.value * 1e6;  // MeV to eV
      continue;
    }
    QuantityKind kind = KindOf(token);
    if (kind == QuantityKind::None) {
      if (IsBareNumber(token))
        throw Error(Quoted(token) + after + " has no unit: give " +
                    (layer ? "a thickness (2um, 1.2mg/cm2), " : "") +
                    "a density (1.2g/cm3), a pressure (50mbar) or a temperature (293K) with its "
                    "unit");
      if (detail::NumberLength(token) > 0) {
        kind = detail::NearestKind(token);
        if (kind == QuantityKind::None) kind = layer ? QuantityKind::Thickness : QuantityKind::Density;
        // The unit parser's message for that kind ("unit "mg/cm" is not a thickness unit").
        switch (kind) {
          case QuantityKind::Energy: ParseEnergy(token); break;
          case QuantityKind::Thickness: ParseThickness(token); break;
          case QuantityKind::Pressure: ParsePressure(token); break;
          case QuantityKind::Temperature: ParseTemperature(token); break;
          default: ParseDensity(token); break;
        }
      }
      throw Error("unexpected " + Quoted(token) + after + ": expected " +
                  (layer ? "a thickness (2um, 1.2mg/cm2), " : "") +
                  "a density (1.2g/cm3), a pressure (50mbar), a temperature (293K), a mean "
                  "excitation energy (I=75eV) or a state (gas, liquid, solid)");
    }
    switch (kind) {
      case QuantityKind::Thickness:
        if (!layer)
          throw Error("a thickness (" + Quoted(token) + ") belongs to a layer, not to the "
                      "material " + Quoted(parts.name));
        if (parts.thickness) twice("thicknesses", token);
        parts.thickness = ParseThickness(token);
        parts.thicknessText = token;
        break;
      case QuantityKind::Density:
        if (parts.options.density) twice("densities", token);
        parts.options.density = ParseDensity(token);
        break;
      case QuantityKind::Pressure:
        if (parts.options.pressure) twice("pressures", token);
        parts.options.pressure = ParsePressure(token);
        break;
      case QuantityKind::Temperature:
        if (parts.options.temperature) twice("temperatures", token);
        parts.options.temperature = ParseTemperature(token);
        break;
      case QuantityKind::Energy:
        throw Error("an energy (" + Quoted(token) + ") has no place" + after +
                    "; a mean excitation energy is written I=75eV");
      case QuantityKind::None:
        break;
    }
  }
  return parts;
}

}  // namespace

physics::Material ParseMaterial(std::string_view text) {
  const TextParts parts = Split(text, false);
  return MakeMaterial(parts.name, parts.options);
}

physics::Layer ParseLayer(std::string_view text) {
  const TextParts parts = Split(text, true);
  physics::Material material = MakeMaterial(parts.name, parts.options);
  if (!parts.thickness)
    throw Error("no thickness in " + Quoted(detail::Trim(text)) + ": add one, e.g. \"" +
                parts.name + " 2um\" or \"" + parts.name + " 1.2mg/cm2\"");
  const double areal = ArealThickness(*parts.thickness, material);
  return physics::Layer{std::move(material), areal};
}

MaterialOptions TextOptions(std::string_view text) { return Split(text, true).options; }

double ArealThickness(const Thickness& thickness, const physics::Material& material) {
  if (!(thickness.value >= 0) || !std::isfinite(thickness.value))
    throw Error("the thickness " + Show(thickness.value) + " is not a number of 0 or more");
  switch (thickness.kind) {
    case Thickness::Kind::Areal:
      return thickness.value;
    case Thickness::Kind::Linear: {
      if (!material.density()) {
        std::string example = "1.2", whose;
        if (const TableMaterial* same = SameComposition(material)) {
          // The table's density with the masses of these atoms (isotopes): the same number
          // of atoms per volume.
          const double scale = MeanAtomicMass(material) /
                               MeanAtomicMass(detail::PreparedTableMaterial(*same));
          example = Show(same->density * scale, 4);
          whose = std::abs(scale - 1) < 1e-9
                      ? ", the density of the table's " + Quoted(same->shortName)
                      : ", the table's " + Quoted(same->shortName) + " (" + Show(same->density) +
                            " g/cm3) with the masses of these isotopes";
        }
        throw Error("a thickness in um needs the density of " + Quoted(material.name()) +
                    ": give one (e.g. \"" + material.name() + " " + example + "g/cm3\"" + whose +
                    ") or the thickness in mg/cm2");
      }
      return physics::MicrometresToMgCm2(thickness.value, material);
    }
    case Thickness::Kind::Atoms:
      // mg/cm^2 = atoms/cm^2 * (g/mol per atom) / N_A * 1000.
      return thickness.value * MeanAtomicMass(material) / kAvogadro * 1e3;
  }
  return thickness.value;
}

}  // namespace ravost::matter
