// The material table: the embedded records as physics values, and the look-ups.
#include "ravost/matter/table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ravost/data/elements.h"
#include "ravost/data/materials.h"
#include "ravost/data/stopping.h"
#include "ravost/matter/formula.h"
#include "table_detail.h"
#include "text.h"

namespace ravost::matter {

namespace {

constexpr double kGasConstant = 8.314462618;  // J/(mol K), CODATA 2018

// The materials as physics values: made from the embedded records without parsing
// anything, so that a program that names one material pays for little more than a copy.
struct Table {
  std::vector<TableMaterial> materials;
  std::vector<std::vector<physics::Component>> components;
  // Each material prepared on first use.
  std::unique_ptr<std::once_flag[]> once;
  mutable std::vector<std::optional<physics::Material>> prepared;
};

// What searches and suggestions look through, made when the first one is asked for.
struct SearchIndex {
  // Every key with what a suggestion shows and its material, for "did you mean".
  struct Key {
    std::string normalised;
    std::string_view shown;
    std::size_t index;
  };
  std::vector<Key> keys;
  // Per material, every text a search looks in, normalised.
  std::vector<std::vector<std::string>> searchable;
};

physics::Phase PhaseOf(data::MaterialState s) {
  switch (s) {
    case data::MaterialState::Gas: return physics::Phase::Gas;
    case data::MaterialState::Liquid: return physics::Phase::Liquid;
    case data::MaterialState::Solid: break;
  }
  return physics::Phase::Solid;
}

double FormulaMass(std::string_view formula) {
  try {
    return MolarMass(ParseFormula(formula));
  } catch (const std::exception&) {
    return 0;  // the table's own test checks that every formula reads
  }
}

const Table& TheTable() {
  static const Table table = [] {
    Table t;
    const auto records = data::MaterialRecords();
    t.materials.reserve(records.size());
    t.components.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const data::MaterialRecord& r = records[i];
      std::vector<physics::Component> components;
      for (const data::MaterialElement& e : r.elements)
        components.push_back({e.z, data::Element(e.z)->atomicWeight, e.amount});
      t.components.push_back(std::move(components));
      TableMaterial m;
      m.name = r.name;
      m.shortName = r.shortName;
      m.aliases = r.aliases;
      m.formulaAliases = r.formulaAliases;
      m.formula = r.formula;
      m.density = r.density;
      m.meanExcitation = r.meanExcitation;
      m.phase = PhaseOf(r.state);
      m.temperature = r.temperature;
      m.pressure = r.pressure;
      // The NIST/ICRU number from the names file, else from the NIST numbering.
      m.referenceId = r.referenceId != 0 ? r.referenceId : data::ReferenceMaterialId(r.name);
      m.basis = r.basis == data::MaterialBasis::Atoms ? physics::Basis::Atoms
                                                      : physics::Basis::MassFraction;
      m.components = t.components.back();
      if (m.formula.empty() && m.phase == physics::Phase::Gas)
        m.molarMass = m.density * 1e6 * kGasConstant * m.temperature / m.pressure;
      m.source = r.source.empty() ? data::MaterialsSource() : r.source;
      t.materials.push_back(m);
    }
    t.once = std::make_unique<std::once_flag[]>(t.materials.size());
    t.prepared.resize(t.materials.size());
    return t;
  }();
  return table;
}

const SearchIndex& TheSearchIndex() {
  static const SearchIndex index = [] {
    SearchIndex x;
    const Table& t = TheTable();
    for (std::size_t i = 0; i < t.materials.size(); ++i) {
      const TableMaterial& m = t.materials[i];
      std::vector<std::string> texts{detail::Normalised(m.name), detail::Normalised(m.shortName),
                                     detail::Normalised(m.formula)};
      for (std::string_view a : m.aliases) texts.push_back(detail::Normalised(a));
      for (std::string_view f : m.formulaAliases) texts.push_back(detail::Normalised(f));
      x.searchable.push_back(std::move(texts));
      for (std::string_view a : m.aliases) x.keys.push_back({detail::Normalised(a), a, i});
      for (std::string_view f : m.formulaAliases) x.keys.push_back({detail::Normalised(f), f, i});
    }
    return x;
  }();
  return index;
}

// The material of `key` among the sorted keys, or nullptr.
const TableMaterial* Lookup(std::span<const data::MaterialKey> keys, std::string_view key) {
  const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                   [](const data::MaterialKey& k, std::string_view text) { return k.key < text; });
  return it != keys.end() && it->key == key ? &TheTable().materials[it->index] : nullptr;
}

// Whether `text` begins `key` or one of its '_'-separated words.
bool BeginsWord(const std::string& key, const std::string& text) {
  for (std::size_t i = 0; i < key.size(); ++i)
    if ((i == 0 || key[i - 1] == '_') && key.compare(i, text.size(), text) == 0) return true;
  return false;
}

}  // namespace

std::span<const TableMaterial> Materials() { return TheTable().materials; }

double MolarMass(const TableMaterial& material) {
  return material.formula.empty() ? material.molarMass : FormulaMass(material.formula);
}

namespace detail {

physics::MaterialSpec TableSpec(const TableMaterial& t) {
  physics::MaterialSpec spec;
  spec.name = std::string(t.shortName);
  spec.components.assign(t.components.begin(), t.components.end());
  spec.basis = t.basis;
  spec.phase = t.phase;
  spec.density = t.density;
  spec.referenceId = t.referenceId;
  if (t.meanExcitation > 0) spec.referenceMeanExcitation = t.meanExcitation;
  return spec;
}

const physics::Material& PreparedTableMaterial(const TableMaterial& m) {
  const Table& t = TheTable();
  const std::size_t i = static_cast<std::size_t>(&m - t.materials.data());
  std::call_once(t.once[i], [&] { t.prepared[i].emplace(TableSpec(m)); });
  return *t.prepared[i];
}

}  // namespace detail

const TableMaterial* FindMaterial(std::string_view text) {
  const std::string_view name = detail::Trim(text);
  if (name.empty()) return nullptr;
  // A formula alias as written, then a name or alias without regard to case, in the keys
  // the generator sorted (it gives each key to one material).
  if (const TableMaterial* m = Lookup(data::MaterialFormulaKeys(), name)) return m;
  return Lookup(data::MaterialNameKeys(), detail::Normalised(name));
}

std::vector<const TableMaterial*> SearchMaterials(std::string_view part) {
  const std::string needle = detail::Normalised(detail::Trim(part));
  const Table& t = TheTable();
  const SearchIndex& x = TheSearchIndex();
  std::vector<const TableMaterial*> found;
  for (std::size_t i = 0; i < t.materials.size(); ++i)
    for (const std::string& text : x.searchable[i])
      if (text.find(needle) != std::string::npos) {
        found.push_back(&t.materials[i]);
        break;
      }
  return found;
}

std::vector<std::string_view> SuggestMaterials(std::string_view input, std::size_t count) {
  const std::string text = detail::Normalised(detail::Trim(input));
  // Nothing is near a text longer than every name.
  if (text.empty() || count == 0 || text.size() > 64) return {};
  // Scores in half steps: 0 the same but for case, 1 the beginning of a word of the name,
  // 2 per edit.
  const std::size_t limit = 2 * std::max<std::size_t>(1, text.size() / 4);
  struct Candidate {
    std::size_t score, index;
    std::string_view shown;
  };
  const Table& t = TheTable();
  std::vector<Candidate> best(t.materials.size(), Candidate{limit + 1, 0, {}});
  for (const SearchIndex::Key& key : TheSearchIndex().keys) {
    const std::size_t length = key.normalised.size();
    const std::size_t gap = length > text.size() ? length - text.size() : text.size() - length;
    std::size_t score = BeginsWord(key.normalised, text) && text.size() >= 3 ? 1 : limit + 1;
    // The edit distance is at least the difference in length: a key that far away
    // cannot come within the limit, so its distance need not be worked out.
    if (2 * gap <= limit)
      score = std::min(score, 2 * detail::EditDistance(text, key.normalised, limit / 2));
    Candidate& b = best[key.index];
    if (score < b.score) b = {score, key.index, key.shown};
  }
  std::vector<Candidate> candidates;
  for (const Candidate& c : best)
    if (c.score <= limit) candidates.push_back(c);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  std::vector<std::string_view> out;
  for (const Candidate& c : candidates) {
    if (out.size() == count) break;
    out.push_back(c.shown);
  }
  return out;
}

std::string DidYouMean(std::string_view text) {
  std::vector<std::string_view> names = SuggestMaterials(text);
  if (names.empty()) return "";
  // A name that differs only in case ("si" for "Si") is the one meant: it alone is shown.
  const std::string normalised = detail::Normalised(detail::Trim(text));
  if (detail::Normalised(names.front()) == normalised)
    std::erase_if(names, [&](std::string_view n) { return detail::Normalised(n) != normalised; });
  std::string s = "did you mean ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += i + 1 == names.size() ? " or " : ", ";
    s += detail::Quoted(names[i]);
  }
  return s + "?";
}

std::string CompositionText(const TableMaterial& m) {
  if (!m.formula.empty()) return std::string(m.formula);
  double total = 0;
  for (const physics::Component& c : m.components)
    total += m.basis == physics::Basis::MassFraction ? c.amount : c.amount * c.a;
  std::string text;
  for (const physics::Component& c : m.components) {
    const double w = (m.basis == physics::Basis::MassFraction ? c.amount : c.amount * c.a) / total;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%s %.3g%%", text.empty() ? "" : ", ",
                  std::string(data::Element(c.z)->symbol).c_str(), 100 * w);
    text += buf;
  }
  return text;
}

std::string_view PhaseName(physics::Phase phase) {
  switch (phase) {
    case physics::Phase::Gas: return "gas";
    case physics::Phase::Liquid: return "liquid";
    case physics::Phase::Solid: break;
  }
  return "solid";
}

}  // namespace ravost::matter
