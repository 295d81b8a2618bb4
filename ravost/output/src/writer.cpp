#include "ravost/output/writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "ravost/output/json.h"
#include "ravost/output/tab_format.h"

namespace ravost::output {

namespace {

constexpr std::string_view kNames[] = {"text", "csv", "tsv", "json", "jsonl", "tab"};

bool IsNumber(const Value& v) {
  return std::holds_alternative<double>(v) || std::holds_alternative<std::int64_t>(v);
}

std::string Shortest(double v) {
  std::string s;
  AppendShortest(s, v);
  return s;
}

// A cell for the eye: 6 significant digits, "yes"/"no", texts as they are.
std::string EyeText(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "yes" : "no"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      if (std::isnan(d)) return "nan";
      if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
      return fmt::format("{:.6g}", d);
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v);
}

// A cell of CSV or TSV: numbers at full precision, non-finite ones empty.
std::string DelimitedCell(const Value& v, char sep) {
  struct Visitor {
    char sep;
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return std::isfinite(d) ? Shortest(d) : ""; }
    std::string operator()(const std::string& s) const {
      if (sep == '\t') {
        std::string t = s;
        std::replace_if(t.begin(), t.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        return t;
      }
      if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
      std::string q = "\"";
      for (char c : s) {
        if (c == '"') q += '"';
        q += c;
      }
      q += '"';
      return q;
    }
  };
  return std::visit(Visitor{sep}, v);
}

std::string DelimitedText(std::string_view s, char sep) { return DelimitedCell(Value(std::string(s)), sep); }

std::string DescribeMaterial(const MaterialInfo& m) {
  std::string s = m.name;
  if (!m.phase.empty()) s += "; " + m.phase;
  if (!m.elements.empty()) {
    s += "; atoms:";
    for (const ElementInfo& e : m.elements)
      s += fmt::format(" {} {} (Z {}, A {}, mass fraction {})", e.symbol, Shortest(e.atomFraction), e.z,
                       Shortest(e.a), Shortest(e.massFraction));
  }
  if (m.density)
    s += fmt::format("; density {} g/cm3 ({})", Shortest(*m.density), m.densityGiven ? "given" : "table");
  else
    s += "; density not known";
  s += fmt::format("; I {} eV ({})", Shortest(m.meanExcitation), m.meanExcitationGiven ? "given" : "model");
  return s;
}

void AppendKey(std::string& out, std::string_view key) {
  AppendJsonString(out, key);
  out += ':';
}

// `,"key":value`; the first field of an object without the comma.
void Field(std::string& out, std::string_view key, const Value& value) {
  if (out.back() != '{') out += ',';
  AppendKey(out, key);
  AppendJsonValue(out, value);
}

void AppendMaterialJson(std::string& out, const MaterialInfo& m) {
  out += '{';
  Field(out, "name", m.name);
  Field(out, "phase", m.phase);
  Field(out, "density_g_cm3", m.density ? Value(*m.density) : Value());
  Field(out, "density_given", m.densityGiven);
  Field(out, "I_eV", m.meanExcitation);
  Field(out, "I_given", m.meanExcitationGiven);
  out += ",\"elements\":[";
  for (std::size_t i = 0; i < m.elements.size(); ++i) {
    const ElementInfo& e = m.elements[i];
    if (i) out += ',';
    out += '{';
    Field(out, "symbol", e.symbol);
    Field(out, "Z", static_cast<std::int64_t>(e.z));
    Field(out, "A", e.a);
    Field(out, "atom_fraction", e.atomFraction);
    Field(out, "mass_fraction", e.massFraction);
    out += '}';
  }
  out += "]}";
}

// The columns a UTF-8 text takes on a terminal: one a character ("·" in a formula is one).
std::size_t TextWidth(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string RenderText(const Table& t, const Meta& meta) {
  const auto& cols = t.columns();
  const std::size_t n = cols.size();
  std::vector<std::vector<std::string>> cells(t.size(), std::vector<std::string>(n));
  std::vector<bool> numeric(n, true);
  std::vector<std::size_t> width(n, 0);
  for (std::size_t c = 0; c < n; ++c) {
    width[c] = std::max(TextWidth(cols[c].name), cols[c].unit.empty() ? 0 : TextWidth(cols[c].unit) + 2);
    bool any = false;
    for (std::size_t r = 0; r < t.size(); ++r) {
      const Value& v = t.rows()[r][c];
      cells[r][c] = EyeText(v);
      width[c] = std::max(width[c], TextWidth(cells[r][c]));
      if (!std::holds_alternative<std::monostate>(v)) {
        any = true;
        if (!IsNumber(v)) numeric[c] = false;
      }
    }
    if (!any) numeric[c] = false;
  }
  auto cell = [&](std::string_view s, std::size_t c) {
    std::string out;
    const std::size_t pad = width[c] > TextWidth(s) ? width[c] - TextWidth(s) : 0;
    if (numeric[c]) out.append(pad, ' ');
    out += s;
    if (!numeric[c] && c + 1 < n) out.append(pad, ' ');
    return out;
  };
  auto line = [&](auto get) {
    std::string l;
    for (std::size_t c = 0; c < n; ++c) {
      if (c) l += "  ";
      l += cell(get(c), c);
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l + "\n";
  };
  std::string out;
  if (!meta.title.empty()) out += meta.title + "\n";
  out += line([&](std::size_t c) { return cols[c].name; });
  const bool anyUnit = std::any_of(cols.begin(), cols.end(), [](const Column& c) { return !c.unit.empty(); });
  if (anyUnit)
    out += line([&](std::size_t c) { return cols[c].unit.empty() ? std::string() : "[" + cols[c].unit + "]"; });
  for (std::size_t r = 0; r < t.size(); ++r) out += line([&](std::size_t c) { return cells[r][c]; });
  return out;
}

std::string RenderDelimited(const Table& t, const Meta& meta, char sep) {
  std::string out = ProvenanceComment(t, meta);
  const auto& cols = t.columns();
  std::string units = "# units: ";
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (c) units += sep;
    units += DelimitedText(cols[c].unit, sep);
  }
  out += units + "\n";
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (c) out += sep;
    out += DelimitedText(cols[c].name, sep);
  }
  out += "\n";
  for (const auto& row : t.rows()) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c) out += sep;
      out += DelimitedCell(row[c], sep);
    }
    out += "\n";
  }
  return out;
}

std::string RenderJson(const Table& t, const Meta& meta) {
  std::string out = "{\"meta\":" + MetaJson(t, meta) + ",\n\"rows\":[";
  for (std::size_t r = 0; r < t.size(); ++r) {
    out += r ? ",\n" : "\n";
    out += RowJson(t, r);
  }
  out += "\n]}\n";
  return out;
}

std::string RenderJsonl(const Table& t, const Meta& meta) {
  std::string out = "{\"meta\":" + MetaJson(t, meta) + "}\n";
  for (std::size_t r = 0; r < t.size(); ++r) out += RowJson(t, r) + "\n";
  return out;
}

double NumberAt(const Value& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  throw std::invalid_argument("the tab format holds numbers only");
}

std::string RenderTab(const Table& t, const Meta& meta) {
  const auto& cols = t.columns();
  const bool shape = cols.size() == 4 && cols[0].name == "E/A" && cols[1].name == "R" && cols[2].name == "S" &&
                     cols[3].name == "REL";
  if (!shape || !meta.ion || !meta.omega)
    throw std::invalid_argument("the tab format holds only range tables (E/A, R, S, REL of one ion)");
  const bool micrometre = cols[1].unit == "um";
  std::string label;
  for (const auto& [key, value] : meta.extra)
    if (key == "label")
      if (const std::string* s = std::get_if<std::string>(&value)) label = *s;
  if (label.empty() && !meta.materials.empty()) label = meta.materials.front().name;
  std::string out = tab::Title(*meta.ion, label) + "\r\n";
  out += tab::Header(static_cast<float>(*meta.omega), micrometre, true) + "\r\n";
  for (const auto& row : t.rows()) {
    out += tab::Row(static_cast<float>(NumberAt(row[0])), static_cast<float>(NumberAt(row[1])),
                    static_cast<float>(NumberAt(row[2])), static_cast<float>(NumberAt(row[3])));
    out += "\r\n";
  }
  return out;
}

}  // namespace

Format ParseFormat(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<Format>(i);
  throw std::invalid_argument("unknown format \"" + std::string(name) + "\" (use " + std::string(FormatNames()) + ")");
}

std::string_view FormatName(Format format) { return kNames[static_cast<std::size_t>(format)]; }

std::string_view FormatNames() { return "text|csv|tsv|json|jsonl|tab"; }

std::string ProvenanceComment(const Table& table, const Meta& meta) {
  std::string out = "# " + meta.program;
  if (!meta.version.empty()) out += " " + meta.version;
  if (!meta.command.empty()) out += " " + meta.command;
  out += "\n";
  auto line = [&out](std::string_view key, std::string_view text) {
    std::string value(text);
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    out += "# ";
    out += key;
    out += ": ";
    out += value;
    out += "\n";
  };
  if (!meta.title.empty()) line("title", meta.title);
  if (meta.model) line("model", *meta.model);
  if (meta.omega) line("omega", Shortest(*meta.omega) + " eV");
  if (meta.ion) line("ion", *meta.ion);
  for (const MaterialInfo& m : meta.materials) line("material", DescribeMaterial(m));
  for (const auto& [key, value] : meta.extra) {
    std::string text;
    if (const double* d = std::get_if<double>(&value))
      text = Shortest(*d);
    else
      text = EyeText(value);
    line(key, text);
  }
  std::string columns;
  for (const Column& c : table.columns()) {
    if (!columns.empty()) columns += ", ";
    columns += c.name;
    if (!c.unit.empty()) columns += " [" + c.unit + "]";
  }
  line("columns", columns);
  return out;
}

std::string MetaJson(const Table& table, const Meta& meta) {
  std::string out = "{";
  Field(out, "program", meta.program);
  Field(out, "version", meta.version);
  if (!meta.command.empty()) Field(out, "command", meta.command);
  if (!meta.title.empty()) Field(out, "title", meta.title);
  if (meta.model) Field(out, "model", *meta.model);
  if (meta.omega) Field(out, "omega_eV", *meta.omega);
  if (meta.ion) Field(out, "ion", *meta.ion);
  if (!meta.materials.empty()) {
    out += ",\"materials\":[";
    for (std::size_t i = 0; i < meta.materials.size(); ++i) {
      if (i) out += ',';
      AppendMaterialJson(out, meta.materials[i]);
    }
    out += ']';
  }
  for (const auto& [key, value] : meta.extra) Field(out, key, value);
  out += ",\"columns\":[";
  for (std::size_t c = 0; c < table.columns().size(); ++c) {
    if (c) out += ',';
    out += '{';
    Field(out, "name", table.columns()[c].name);
    Field(out, "unit", table.columns()[c].unit);
    out += '}';
  }
  out += "]}";
  return out;
}

void AppendRowJson(std::string& out, const Table& table, std::size_t row) {
  out += '{';
  const auto& keys = table.jsonKeys();
  const auto& cells = table.rows().at(row);
  for (std::size_t c = 0; c < keys.size(); ++c) {
    if (c) out += ',';
    out += keys[c];
    AppendJsonValue(out, cells[c]);
  }
  out += '}';
}

std::string RowJson(const Table& table, std::size_t row) {
  std::string out;
  AppendRowJson(out, table, row);
  return out;
}

std::string Render(const Table& table, const Meta& meta, Format format) {
  switch (format) {
    case Format::Text: return RenderText(table, meta);
    case Format::Csv: return RenderDelimited(table, meta, ',');
    case Format::Tsv: return RenderDelimited(table, meta, '\t');
    case Format::Json: return RenderJson(table, meta);
    case Format::Jsonl: return RenderJsonl(table, meta);
    case Format::Tab: return RenderTab(table, meta);
  }
  throw std::invalid_argument("unknown format");
}

}  // namespace ravost::output
