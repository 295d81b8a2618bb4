#include "ravost/cli/calc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstring>

#include "ravost/calc_state.h"
#include "ravost/data/elements.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"
#include "ravost/output/json.h"
#include "ravost/output/tab_format.h"
#include "ravost/physics/elements.h"

namespace ravost::cli {

using output::Column;
using output::Table;
using output::Value;

namespace {

constexpr const char* kStoppingUnit = "MeV/(mg/cm2)";
constexpr int kLargestNamedZ = 104;  // the program's symbol table names Z up to 104, then "XX"
constexpr int kUnknownSymbol = 105;
constexpr std::size_t kMaxGridEnergies = 1'000'000;

Value Micrometres(double mgCm2, const physics::Material& m) {
  return m.density() ? Value(physics::MgCm2ToMicrometres(mgCm2, m)) : Value();
}

double ParseNumber(std::string_view text, std::string_view grid) {
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
    throw Error("\"" + s + "\" in the energy grid \"" + std::string(grid) + "\" is not a number");
  return v;
}

}  // namespace

GivenMaterial MakeGivenMaterial(std::string_view text) { return {std::string(text), matter::ParseMaterial(text)}; }

GivenLayer MakeGivenLayer(std::string_view text) { return {std::string(text), matter::ParseLayer(text)}; }

output::MaterialInfo DescribeMaterial(const physics::Material& m, std::string_view text, physics::Model model) {
  output::MaterialInfo info;
  info.name = m.name();
  info.phase = matter::PhaseName(m.spec().phase);
  const auto& components = m.spec().components;
  for (std::size_t k = 0; k < components.size(); ++k) {
    const data::ElementInfo* e = data::Element(components[k].z);
    std::string symbol = "Z";
    if (e)
      symbol = e->symbol;
    else
      symbol += std::to_string(components[k].z);
    info.elements.push_back({symbol, components[k].z, components[k].a, m.atomFractions()[k], m.massFractions()[k]});
  }
  info.density = m.density();
  const matter::MaterialOptions options = matter::TextOptions(text);
  info.densityGiven = options.density || options.pressure || options.temperature;
  info.meanExcitation = physics::MeanExcitation(m, model);
  info.meanExcitationGiven = m.meanExcitationGiven();
  return info;
}

output::MaterialInfo Describe(const GivenMaterial& material, physics::Model model) {
  return DescribeMaterial(material.material, material.text, model);
}

output::Meta MakeMeta(std::string_view command, const physics::Conditions& conditions) {
  output::Meta meta;
  meta.program = "ravost";
  meta.version = NT_VERSION;
  meta.command = std::string(command);
  meta.model = std::string(physics::ModelName(conditions.model()));
  meta.omega = conditions.omega();
  return meta;
}

void DescribeLayers(output::Meta& meta, const std::vector<GivenLayer>& layers, physics::Model model) {
  for (const GivenLayer& l : layers) meta.materials.push_back(DescribeMaterial(l.layer.material, l.text, model));
}

Table RangeTable(const physics::Ion& ion, const GivenMaterial& material, const std::vector<double>& energies,
                 const physics::Conditions& conditions) {
  const physics::Material& m = material.material;
  const physics::Calculator calc(ion, m, conditions);
  Table t{{"E/A", "MeV/u"}, {"E", "MeV"}, {"R", "mg/cm2"}};
  if (m.density()) t.AddColumn({"R_um", "um"});
  t.AddColumn({"S", kStoppingUnit});
  t.AddColumn({"REL", kStoppingUnit});
  for (double e : energies) {
    const physics::StoppingValues v = calc.At(e);
    std::vector<Value> row{e, e * ion.a(), v.range};
    if (m.density()) row.emplace_back(physics::MgCm2ToMicrometres(v.range, m));
    row.emplace_back(v.stopping);
    row.emplace_back(v.rel);
    t.Add(std::move(row));
  }
  return t;
}

Table TabTable(const physics::Ion& ion, const GivenMaterial& material, const std::vector<double>& energies,
               bool micrometre, const physics::Conditions& conditions) {
  const physics::Material& m = material.material;
  if (micrometre && !m.density())
    throw Error("ranges in micrometres need the density of \"" + m.name() + "\"; give one or use mg/cm2");
  // The interactive program keeps the density in single precision and converts the range
  // to micrometres in single precision.
  const double density = m.density() ? static_cast<double>(static_cast<float>(*m.density())) : 1.0;
  const physics::Calculator calc(ion, m, conditions);
  Table t{{"E/A", "MeV/u"}, {"R", micrometre ? "um" : "mg/cm2"}, {"S", kStoppingUnit}, {"REL", kStoppingUnit}};
  for (double e : energies) {
    const physics::StoppingValues v = calc.At(e);
    const double range = micrometre ? static_cast<float>(10.0 * v.range / density) : v.range;
    t.Add({e, range, v.stopping, v.rel});
  }
  return t;
}

std::string ProgramIonName(const physics::Ion& ion) {
  CalcState state;
  state.zIon = static_cast<std::int16_t>(ion.z());
  state.aIon = static_cast<std::int16_t>(ion.a());
  UpdateProjectile(state);
  return state.ionName;
}

std::string ProgramLabel(const physics::Material& material) {
  std::string parts;
  for (const physics::detail::FitElement& e : material.fitElements())
    parts += tab::ElementLabel(e.proportion, physics::ElementSymbol(e.z > kLargestNamedZ ? kUnknownSymbol : e.z));
  return tab::MaterialLabel(parts, material.gas());
}

Table StackTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers, const std::vector<double>& energies,
                 const physics::Conditions& conditions) {
  std::vector<physics::Layer> plain;
  for (const GivenLayer& l : layers) plain.push_back(l.layer);
  return StackTable(physics::PreparedStack(ion, plain, conditions), energies);
}

namespace {

enum StackColumn { kE0, kLayer, kMaterial, kThickness, kEntry, kLoss, kExit, kStopped, kStopDepth };

const Table::Columns& StackColumns() {
  static const Table::Columns kColumns(std::vector<Column>{
      {"E0", "MeV"}, {"layer", ""}, {"material", ""}, {"thickness", "mg/cm2"}, {"entry", "MeV"},
      {"loss", "MeV"}, {"exit", "MeV"}, {"stopped", ""}, {"stop_depth", "mg/cm2"}});
  return kColumns;
}

// The same double to the bit (std::bit_cast, which the WebAssembly build's library lacks).
bool SameBits(double a, double b) {
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace

void StackRowsJson::Append(std::string& out, const physics::PreparedStack& stack, double e0) {
  if (layerTexts_.empty()) {
    const std::vector<std::string>& keys = StackColumns().jsonKeys;
    for (std::size_t i = 0; i < stack.size(); ++i) {
      // ,"layer":1,"material":"mylar","thickness":0.28,"entry":
      std::string text;
      for (const StackColumn c : {kLayer, kMaterial, kThickness, kEntry}) {
        text += ',';
        text += keys[c];
        if (c == kLayer) output::AppendJsonValue(text, static_cast<std::int64_t>(i + 1));
        if (c == kMaterial) output::AppendJsonString(text, stack.calculator(i).material().name());
        if (c == kThickness) output::AppendJsonNumber(text, stack.thickness(i));
      }
      layerTexts_.emplace_back(std::move(text));
    }
    // The texts between the numbers, each joined once.
    rowStart_ = Text("{" + keys[kE0]);
    lossKey_ = Text("," + keys[kLoss]);
    exitKey_ = Text("," + keys[kExit]);
    stoppedKey_ = Text("," + keys[kStopped] + "true," + keys[kStopDepth]);
    goesOn_ = Text("," + keys[kStopped] + "false," + keys[kStopDepth] + "null}");
  }
  stack.Traverse(e0, traversal_);
  // Room for every row, then the text written in place.
  const std::size_t rowRoom = rowStart_.size + lossKey_.size + exitKey_.size +
                              std::max(stoppedKey_.size + 1, goesOn_.size) + 5 * output::kMaxShortest + 1;
  std::size_t room = 0;
  for (std::size_t i = 0; i < traversal_.layers.size(); ++i) room += rowRoom + layerTexts_[i].size;
  const std::size_t start = out.size();
  out.resize(start + room);
  char* p = out.data() + start;
  // A text goes in whole blocks of 16 bytes, read from a source with that many readable
  // bytes after the text; what a block writes past the text's end is written over next or
  // cut off at the end. It stays within the room: a number takes at most 24 of its 32
  // bytes, so a row's room has at least 40 bytes to spare.
  constexpr std::size_t kBlock = Text::kPadding;
  const auto put = [&p](const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; i += kBlock) std::memcpy(p + i, text + i, kBlock);
    p += size;
  };
  const auto putText = [&put](const Text& text) { put(text.bytes.data(), text.size); };
  char e0Buffer[output::kMaxShortest] = {};  // the number's text and at least 8 bytes more
  const std::size_t e0Size = static_cast<std::size_t>(output::WriteJsonNumber(e0Buffer, e0) - e0Buffer);
  // Each layer's entry is the energy behind the one before: its text is written once.
  double previousExit = e0;
  const char* previousText = e0Buffer;
  std::size_t previousSize = e0Size;
  for (std::size_t i = 0; i < traversal_.layers.size(); ++i) {
    const physics::LayerPassage& l = traversal_.layers[i];
    if (i) *p++ = ',';
    putText(rowStart_);
    put(e0Buffer, e0Size);
    putText(layerTexts_[i]);
    if (SameBits(l.entryEnergy, previousExit))
      put(previousText, previousSize);  // behind it in `out`, the rest of its row
    else
      p = output::WriteJsonNumber(p, l.entryEnergy);
    putText(lossKey_);
    p = output::WriteJsonNumber(p, l.loss);
    putText(exitKey_);
    char* const exitText = p;
    p = output::WriteJsonNumber(p, l.exitEnergy);
    previousText = exitText;  // `out` keeps its room
    previousSize = static_cast<std::size_t>(p - exitText);
    previousExit = l.exitEnergy;
    if (l.stopped) {
      putText(stoppedKey_);
      p = output::WriteJsonNumber(p, l.stopDepth);
      *p++ = '}';
    } else {
      putText(goesOn_);
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

Table StackTable(const physics::PreparedStack& stack, const std::vector<double>& energies) {
  Table t(StackColumns());
  t.Reserve(energies.size() * stack.size());
  for (double e0 : energies) {
    const physics::Traversal tr = stack.Traverse(e0);
    for (std::size_t i = 0; i < tr.layers.size(); ++i) {
      const physics::LayerPassage& p = tr.layers[i];
      t.Add({e0, static_cast<std::int64_t>(i + 1), stack.calculator(i).material().name(), stack.thickness(i),
             p.entryEnergy, p.loss, p.exitEnergy, p.stopped, p.stopped ? Value(p.stopDepth) : Value()});
    }
  }
  return t;
}

Table ThicknessTable(const physics::Ion& ion, const GivenMaterial& material, double energy, double residual,
                     const physics::Conditions& conditions) {
  const physics::Solution s = physics::ThicknessForResidual(ion, material.material, energy, residual, conditions);
  if (!s) throw NoAnswer(s.why);
  Table t{{"E", "MeV"}, {"E_res", "MeV"}, {"thickness", "mg/cm2"}, {"thickness_um", "um"}};
  t.Add({energy, residual, s.value, Micrometres(s.value, material.material)});
  return t;
}

Table IncidentForResidualTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers, double residual,
                               const physics::Conditions& conditions) {
  std::vector<physics::Layer> plain;
  for (const GivenLayer& l : layers) plain.push_back(l.layer);
  const physics::Solution s = physics::IncidentForResidual(ion, plain, residual, conditions);
  if (!s) throw NoAnswer(s.why);
  Table t{{"E_res", "MeV"}, {"E0", "MeV"}, {"E0/A", "MeV/u"}};
  t.Add({residual, s.value, s.value / ion.a()});
  return t;
}

Table IncidentForLossTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers, std::size_t measured,
                           double loss, const physics::Conditions& conditions) {
  std::vector<physics::Layer> plain;
  for (const GivenLayer& l : layers) plain.push_back(l.layer);
  const physics::LossSolutions s = physics::IncidentForLoss(ion, plain, measured, loss, conditions);
  if (!s.below && !s.above) throw NoAnswer(s.below.why.empty() ? s.above.why : s.below.why);
  Table t{{"root", ""}, {"loss", "MeV"}, {"E0", "MeV"}, {"E0/A", "MeV/u"}, {"stops", ""}};
  if (s.below) t.Add({std::string("below"), loss, s.below.value, s.below.value / ion.a(), s.belowStops});
  if (s.above) t.Add({std::string("above"), loss, s.above.value, s.above.value / ion.a(), false});
  return t;
}

Table PunchTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers, const physics::Conditions& conditions) {
  std::vector<physics::Layer> plain;
  for (const GivenLayer& l : layers) plain.push_back(l.layer);
  const physics::Solution s = physics::PunchThrough(ion, plain, conditions);
  if (!s) throw NoAnswer(s.why);
  Table t{{"E0", "MeV"}, {"E0/A", "MeV/u"}};
  t.Add({s.value, s.value / ion.a()});
  return t;
}

Table MaterialsTable(std::string_view part) {
  Table t{{"name", ""}, {"table_name", ""}, {"formula", ""}, {"phase", ""},
          {"density", "g/cm3"}, {"I", "eV"}, {"aliases", ""}, {"composition", ""}};
  auto add = [&t](const matter::TableMaterial& m) {
    std::string aliases;
    for (std::string_view a : m.aliases) {
      if (a.empty() || a == m.shortName) continue;
      if (!aliases.empty()) aliases += ' ';
      aliases += a;
    }
    t.Add({std::string(m.shortName), std::string(m.name), std::string(m.formula), std::string(matter::PhaseName(m.phase)), m.density,
           m.meanExcitation > 0 ? Value(m.meanExcitation) : Value(), aliases,
           // A mixture by mass; a compound is its formula.
           m.formula.empty() ? matter::CompositionText(m) : std::string()});
  };
  if (part.empty()) {
    for (const matter::TableMaterial& m : matter::Materials()) add(m);
  } else {
    for (const matter::TableMaterial* m : matter::SearchMaterials(part)) add(*m);
  }
  return t;
}

double ParseOmegaEv(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  const bool bare = !s.empty() && end == s.c_str() + s.size();
  if (bare) return v;  // the physics library refuses what is not above 0 and finite
  const matter::Energy e = matter::ParseEnergy(text);
  if (e.perNucleon) throw Error("omega is not per nucleon: give it in eV or keV (250eV)");
  return e.value * 1e6;  // MeV to eV
}

std::vector<double> ParseGrid(std::string_view text) {
  const std::string grid(text);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == ':') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (parts.size() != 3)
    throw Error("the energy grid \"" + grid + "\" is not FROM:TO:STEP or FROM:TO:logCOUNT");
  const double from = ParseNumber(parts[0], text);
  const double to = ParseNumber(parts[1], text);
  if (from < 0 || to < from)
    throw Error("the energy grid \"" + grid + "\" must run upwards from an energy of at least 0");
  std::vector<double> energies;
  if (parts[2].substr(0, 3) == "log") {
    const double count = ParseNumber(parts[2].substr(3), text);
    if (count < 1 || count != std::floor(count) || count > kMaxGridEnergies)
      throw Error("the count in the energy grid \"" + grid + "\" is not a whole number from 1 to " +
                  std::to_string(kMaxGridEnergies));
    if (from <= 0) throw Error("a logarithmic energy grid (\"" + grid + "\") must start above 0");
    const auto n = static_cast<std::size_t>(count);
    // As a power of the ratio, so that round decades come out round (1:100:log3 gives 10,
    // not 10.000000000000002).
    const double ratio = to / from;
    for (std::size_t i = 0; i < n; ++i)
      energies.push_back(i == 0       ? from
                         : i + 1 == n ? to
                                      : from * std::pow(ratio, static_cast<double>(i) / static_cast<double>(n - 1)));
    return energies;
  }
  const double step = ParseNumber(parts[2], text);
  if (!(step > 0)) throw Error("the step in the energy grid \"" + grid + "\" is not above 0");
  const double span = (to - from) / step;
  if (span + 1 > kMaxGridEnergies)
    throw Error("the energy grid \"" + grid + "\" has more than " + std::to_string(kMaxGridEnergies) + " energies");
  const auto n = static_cast<std::size_t>(std::floor(span + 1e-9));
  for (std::size_t i = 0; i <= n; ++i) {
    double e = from + step * static_cast<double>(i);
    if (std::fabs(e - to) <= 1e-9 * std::fabs(to)) e = to;
    energies.push_back(e);
  }
  return energies;
}

}  // namespace ravost::cli
