// Build-time tool: turns the reference data files under data/reference into C++ tables,
// so that the programs carry their data and read no file at run time.
//
//   ravost_datagen elements IN.csv OUT.cpp    standard atomic weights
//   ravost_datagen nuclides IN.csv OUT.cpp    AME2020 atomic masses
//   ravost_datagen materials NIST.csv ADDED.csv NAMES.csv ELEMENTS.csv OUT.cpp
//                                             the material table with our names
//   ravost_datagen excitation IN.csv OUT.cpp  NIST mean excitation energies of the elements
//                                             (the element rows of nist-materials.csv)
//   ravost_datagen reference-ids IN.csv OUT.cpp  NIST/ICRU numbers of the table materials
//   ravost_datagen stopping SET OUT.cpp SOURCE [--leave-out M:Z1-Z2]... GRID.dat DATA.dat
//       a block file of evaluated stopping powers ("#material:ion:count" blocks on the
//       grid of GRID.dat); --leave-out drops the blocks of ions Z1..Z2 in material M
//   ravost_datagen stopping pstar OUT.cpp SOURCE ID=FILE...
//       NIST PSTAR program output, one file per material with its material number
//
// The comment lines of the input ('#', its sources) are copied to the top of the output;
// the stopping tables get the SOURCE line given (their files open with comment lines
// naming the source too: '#' not followed by a digit, which opens a block).
// Any malformed row stops the build with the file name and line number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Csv {
  std::vector<std::string> comments;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;  // line number of each row
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "ravost_datagen: %s\n", what.c_str());
  std::exit(1);
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

Csv ReadCsv(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  Csv csv;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      csv.comments.push_back(line);
      continue;
    }
    if (csv.header.empty()) {
      csv.header = SplitCsvLine(line);
      continue;
    }
    csv.rows.push_back(SplitCsvLine(line));
    csv.lines.push_back(number);
    if (csv.rows.back().size() != csv.header.size())
      Fail(path + ":" + std::to_string(number) + ": expected " +
           std::to_string(csv.header.size()) + " fields");
  }
  return csv;
}

std::size_t Column(const Csv& csv, const std::string& name, const std::string& path) {
  for (std::size_t i = 0; i < csv.header.size(); ++i)
    if (csv.header[i] == name) return i;
  Fail(path + ": no column " + name);
}

double Number(const std::string& text, const std::string& where) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') Fail(where + ": not a number: \"" + text + "\"");
  return v;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Shortest text that reads back as the same double.
std::string Exact(double v) {
  char buf[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// "1008664.91590" (micro-u) as "1.00866491590" (u): the decimal point moved in the text.
std::string MicroToUnit(const std::string& text, const std::string& where) {
  const std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos)
    Fail(where + ": unexpected atomic mass \"" + text + "\"");
  if (whole.size() < 7) whole = std::string(7 - whole.size(), '0') + whole;
  return whole.substr(0, whole.size() - 6) + "." + whole.substr(whole.size() - 6) + fraction;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) Fail("cannot write " + path);
}

std::string Preamble(const Csv& csv, const std::string& input, const std::string& header) {
  std::ostringstream o;
  o << "// Generated by ravost_datagen from " << input << "; do not edit.\n";
  o << "// The source file's own description:\n";
  for (const std::string& c : csv.comments) o << "//" << c.substr(1) << "\n";
  o << "#include \"" << header << "\"\n\n";
  return o.str();
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Elements(const std::string& in, const std::string& out) {
  const Csv csv = ReadCsv(in);
  const std::size_t cz = Column(csv, "Z", in), cs = Column(csv, "symbol", in),
                    cn = Column(csv, "name", in), cw = Column(csv, "atomic_weight", in),
                    ct = Column(csv, "value_type", in);
  std::ostringstream o;
  o << Preamble(csv, BaseName(in), "ravost/data/elements.h");
  o << "namespace ravost::data::generated {\n\n";
  o << "extern const ElementInfo kElements[" << csv.rows.size() << "];\n";
  o << "const ElementInfo kElements[" << csv.rows.size() << "] = {\n";
  int expect = 1;
  for (std::size_t i = 0; i < csv.rows.size(); ++i) {
    const auto& r = csv.rows[i];
    const std::string where = in + ":" + std::to_string(csv.lines[i]);
    const int z = static_cast<int>(Number(r[cz], where));
    if (z != expect) Fail(where + ": elements must come in order of Z");
    ++expect;
    o << "    {" << z << ", " << Quote(r[cs]) << ", " << Quote(r[cn]) << ", "
      << Exact(Number(r[cw], where)) << ", " << (r[ct] == "mass_number" ? "true" : "false")
      << "},\n";
  }
  if (expect != 119) Fail(in + ": expected the elements 1..118");
  o << "};\n\n}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
}

void Nuclides(const std::string& in, const std::string& out) {
  const Csv csv = ReadCsv(in);
  const std::size_t cz = Column(csv, "Z", in), ca = Column(csv, "A", in),
                    cme = Column(csv, "mass_excess_keV", in),
                    cmu = Column(csv, "mass_excess_unc_keV", in),
                    ces = Column(csv, "estimated", in),
                    cam = Column(csv, "atomic_mass_micro_u", in);
  std::map<std::pair<int, int>, std::string> sorted;
  for (std::size_t i = 0; i < csv.rows.size(); ++i) {
    const auto& r = csv.rows[i];
    const std::string where = in + ":" + std::to_string(csv.lines[i]);
    const int z = static_cast<int>(Number(r[cz], where));
    const int a = static_cast<int>(Number(r[ca], where));
    // micro-u as printed: "1008664.91590" is 1.00866491590 u; shift the decimal point in
    // the text so that no rounding enters.
    Number(r[cam], where);
    const std::string massU = MicroToUnit(r[cam], where);
    std::ostringstream row;
    row << "    {" << z << ", " << a << ", " << Exact(Number(r[cme], where)) << ", "
        << Exact(Number(r[cmu], where)) << ", " << massU << ", "
        << (r[ces] == "1" ? "true" : "false") << "},\n";
    if (!sorted.emplace(std::make_pair(z, a), row.str()).second)
      Fail(where + ": nuclide listed twice");
  }
  std::ostringstream o;
  o << Preamble(csv, BaseName(in), "ravost/data/nuclides.h");
  o << "namespace ravost::data::generated {\n\n";
  o << "extern const NuclideMass kNuclides[" << sorted.size() << "];\n";
  o << "const NuclideMass kNuclides[" << sorted.size() << "] = {\n";
  for (const auto& [key, row] : sorted) o << row;
  o << "};\n\n}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
}


// ---- materials -------------------------------------------------------------------------

struct MaterialRow {
  std::string name;
  std::string where;  // file:line, for messages
  std::string density, meanExcitation, state, basis;
  std::vector<std::pair<int, std::string>> components;  // Z, amount as written
  std::string sourceFormula;                            // the source's formula, if any
  std::string temperature, pressure;                    // gases, where given
  std::string source;                                   // empty: the NIST table
  // From the names file or made here.
  std::string shortName, formula;
  std::vector<std::string> aliases, formulaAliases;
  int referenceId = 0;
  bool element = false;
};

struct ElementName {
  std::string symbol, name;
};

std::vector<std::string> SplitWords(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + separator) {
    if (c == separator) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The form names are compared in: lower case, '-' and ' ' read as '_'. The library's
// look-up uses the same rule.
std::string Normalised(const std::string& s) {
  std::string n = Lower(s);
  for (char& c : n)
    if (c == '-' || c == ' ') c = '_';
  return n;
}

std::vector<std::pair<int, std::string>> Components(const std::string& text,
                                                    const std::string& where) {
  std::vector<std::pair<int, std::string>> out;
  for (const std::string& item : SplitWords(text, ';')) {
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) Fail(where + ": component \"" + item + "\" is not Z:amount");
    const int z = static_cast<int>(Number(item.substr(0, colon), where));
    const std::string amount = item.substr(colon + 1);
    if (z < 1 || z > 118 || !(Number(amount, where) > 0))
      Fail(where + ": bad component \"" + item + "\"");
    out.emplace_back(z, amount);
  }
  if (out.empty()) Fail(where + ": no components");
  return out;
}

// "H_2O", "Al_2O_3", "CO_2" as plain formulas; anything that is not only element symbols
// and counts ("(C_2H_4)_N-Polyethylene", "H_2O-Gas", "Graphite") gives "".
std::string CleanFormula(const std::string& text, const std::map<std::string, int>& symbols) {
  std::string f;
  for (char c : text)
    if (c != '_') f += c;
  for (std::size_t i = 0; i < f.size();) {
    if (f[i] >= '0' && f[i] <= '9') {
      ++i;
      continue;
    }
    if (!(f[i] >= 'A' && f[i] <= 'Z')) return "";
    std::size_t n = 1;
    if (i + 1 < f.size() && f[i + 1] >= 'a' && f[i + 1] <= 'z') n = 2;
    if (!symbols.count(f.substr(i, n))) return "";
    i += n;
  }
  return f;
}

// A formula from whole atom counts in the order given, carbon and hydrogen first when a
// carbon compound lists hydrogen first ("H38C18O" as "C18H38O").
std::string FormulaFromCounts(const MaterialRow& r, const std::vector<ElementName>& elements) {
  if (r.basis != "atoms") return "";
  std::vector<std::pair<int, std::string>> order = r.components;
  bool carbon = false;
  for (const auto& [z, n] : order) carbon = carbon || z == 6;
  if (carbon && order.front().first == 1) {
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
      auto rank = [](int z) { return z == 6 ? 0 : z == 1 ? 1 : 2; };
      return rank(x.first) < rank(y.first);
    });
  }
  std::string f;
  for (const auto& [z, n] : order) {
    if (n.find_first_not_of("0123456789") != std::string::npos) return "";
    f += elements[z].symbol;
    if (n != "1") f += n;
  }
  return f;
}

std::string StateName(const std::string& state, const std::string& where) {
  if (state == "solid") return "Solid";
  if (state == "liquid") return "Liquid";
  if (state == "gas") return "Gas";
  Fail(where + ": unknown state \"" + state + "\"");
}

void Materials(const std::vector<std::string>& inputs, const std::string& out) {
  if (inputs.size() != 4) Fail("materials: expected NIST.csv ADDED.csv NAMES.csv ELEMENTS.csv");
  const std::string &nistPath = inputs[0], &addedPath = inputs[1], &namesPath = inputs[2],
                    &elementsPath = inputs[3];

  std::vector<ElementName> elements(119);
  std::map<std::string, int> symbols;
  {
    const Csv csv = ReadCsv(elementsPath);
    const std::size_t cz = Column(csv, "Z", elementsPath), cs = Column(csv, "symbol", elementsPath),
                      cn = Column(csv, "name", elementsPath);
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
      const int z = static_cast<int>(Number(csv.rows[i][cz], elementsPath));
      if (z < 1 || z > 118) Fail(elementsPath + ": Z out of range");
      elements[z] = {csv.rows[i][cs], csv.rows[i][cn]};
      symbols[csv.rows[i][cs]] = z;
    }
  }

  // The NIST rows, then ours: the same columns, the source's formula only in the first,
  // a source of its own in each of ours.
  std::vector<MaterialRow> rows;
  const auto readRows = [&](const Csv& csv, const std::string& path, bool ours) {
    const auto col = [&](const char* n) { return Column(csv, n, path); };
    const std::size_t cn = col("name"), cd = col("density_g_cm3"), ci = col("I_eV"),
                      cs = col("state"), cb = col("basis"), cc = col("components"),
                      ct = col("gas_temperature_K"), cp = col("gas_pressure_Pa"),
                      cx = ours ? col("source") : col("chemical_formula");
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
      const auto& r = csv.rows[i];
      MaterialRow m;
      m.where = path + ":" + std::to_string(csv.lines[i]);
      m.name = r[cn];
      m.density = r[cd];
      m.meanExcitation = r[ci];
      m.state = r[cs];
      m.basis = r[cb];
      m.components = Components(r[cc], m.where);
      m.temperature = r[ct];
      m.pressure = r[cp];
      (ours ? m.source : m.sourceFormula) = r[cx];
      if (ours && m.source.empty()) Fail(m.where + ": a material of our own needs its source");
      rows.push_back(m);
    }
  };
  const Csv nist = ReadCsv(nistPath);
  const Csv added = ReadCsv(addedPath);
  readRows(nist, nistPath, false);
  readRows(added, addedPath, true);

  std::map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!byName.emplace(rows[i].name, i).second) Fail(rows[i].where + ": name listed twice");

  // Defaults, then the names file.
  for (MaterialRow& m : rows) {
    Number(m.density, m.where);
    if (!m.meanExcitation.empty()) Number(m.meanExcitation, m.where);
    StateName(m.state, m.where);
    if (m.basis != "atoms" && m.basis != "mass_fraction") Fail(m.where + ": unknown basis");
    const std::string bare = m.name.rfind("G4_", 0) == 0 ? m.name.substr(3) : m.name;
    m.element = m.components.size() == 1 && bare == elements[m.components[0].first].symbol;
    if (m.element) {
      const int z = m.components[0].first;
      m.shortName = elements[z].symbol;
      m.aliases = {elements[z].name};
      m.formulaAliases = {elements[z].symbol};
      m.formula = elements[z].symbol;
      m.referenceId = z;
    } else {
      m.shortName = Lower(bare);
      m.aliases = {Lower(bare)};
      m.formula = CleanFormula(m.sourceFormula, symbols);
      if (m.formula.empty()) m.formula = FormulaFromCounts(m, elements);
    }
  }
  const Csv names = ReadCsv(namesPath);
  {
    const auto col = [&](const char* n) { return Column(names, n, namesPath); };
    const std::size_t cn = col("name"), cs = col("short_name"), ca = col("aliases"),
                      cfa = col("formula_aliases"), cf = col("formula"),
                      cr = col("reference_id");
    for (std::size_t i = 0; i < names.rows.size(); ++i) {
      const auto& r = names.rows[i];
      const std::string where = namesPath + ":" + std::to_string(names.lines[i]);
      const auto it = byName.find(r[cn]);
      if (it == byName.end()) Fail(where + ": no material named \"" + r[cn] + "\" in the table");
      MaterialRow& m = rows[it->second];
      if (!r[cs].empty()) m.shortName = r[cs];
      for (const std::string& a : SplitWords(r[ca], ' ')) m.aliases.push_back(a);
      for (const std::string& a : SplitWords(r[cfa], ' ')) m.formulaAliases.push_back(a);
      if (!r[cf].empty()) m.formula = r[cf];
      if (!r[cr].empty()) m.referenceId = static_cast<int>(Number(r[cr], where));
    }
  }

  // Every key once in the whole table: names and aliases without regard to case, formula
  // aliases exactly. The short name is a key of the kind it is listed as.
  std::map<std::string, std::string> keys;
  const auto claim = [&](const std::string& key, const MaterialRow& m) {
    const auto [it, fresh] = keys.emplace(key, m.name);
    if (!fresh && it->second != m.name)
      Fail(m.where + ": \"" + key + "\" would name both " + it->second + " and " + m.name);
  };
  for (MaterialRow& m : rows) {
    const bool shortIsFormula =
        std::find(m.formulaAliases.begin(), m.formulaAliases.end(), m.shortName) !=
        m.formulaAliases.end();
    if (!shortIsFormula &&
        std::find(m.aliases.begin(), m.aliases.end(), m.shortName) == m.aliases.end())
      m.aliases.insert(m.aliases.begin(), m.shortName);
    std::vector<std::string> unique;
    for (const std::string& a : m.aliases)
      if (std::find_if(unique.begin(), unique.end(), [&](const std::string& u) {
            return Normalised(u) == Normalised(a);
          }) == unique.end())
        unique.push_back(a);
    m.aliases = unique;
    claim("name:" + Normalised(m.name), m);
    for (const std::string& a : m.aliases) claim("name:" + Normalised(a), m);
    for (const std::string& a : m.formulaAliases) claim("formula:" + a, m);
  }

  std::ostringstream o;
  o << "// Generated by ravost_datagen from " << BaseName(nistPath) << ", " << BaseName(addedPath)
    << " and " << BaseName(namesPath) << "; do not edit.\n";
  o << "// The NIST table's own description:\n";
  for (const std::string& c : nist.comments) o << "//" << c.substr(1) << "\n";
  o << "// Our additions (" << BaseName(addedPath) << "):\n";
  for (const std::string& c : added.comments) o << "//" << c.substr(1) << "\n";
  o << "#include \"ravost/data/materials.h\"\n\n";
  o << "namespace ravost::data::generated {\n\nnamespace {\n\n";
  const auto list = [&](const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : ", ") + Quote(w);
    return s;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MaterialRow& m = rows[i];
    o << "// " << m.name << "\n";
    o << "constexpr MaterialElement kElements" << i << "[] = {";
    for (std::size_t k = 0; k < m.components.size(); ++k)
      o << (k ? ", " : "") << "{" << m.components[k].first << ", " << m.components[k].second
        << "}";
    o << "};\n";
    if (!m.aliases.empty())
      o << "constexpr std::string_view kAliases" << i << "[] = {" << list(m.aliases) << "};\n";
    if (!m.formulaAliases.empty())
      o << "constexpr std::string_view kFormulaAliases" << i << "[] = {"
        << list(m.formulaAliases) << "};\n";
  }
  o << "\n}  // namespace\n\n";
  o << "extern const std::size_t kMaterialCount;\n";
  o << "const std::size_t kMaterialCount = " << rows.size() << ";\n";
  // The tables of records and keys are made when first asked for (function statics):
  // a program that never looks a material up never builds them at its start.
  o << "const MaterialRecord* MaterialTable();\n";
  o << "const MaterialRecord* MaterialTable() {\n";
  o << "  static const MaterialRecord kMaterials[" << rows.size() << "] = {\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MaterialRow& m = rows[i];
    const std::string n = std::to_string(i);
    o << "    {" << Quote(m.name) << ", " << Quote(m.shortName) << ", "
      << (m.aliases.empty() ? "{}" : "kAliases" + n) << ", "
      << (m.formulaAliases.empty() ? "{}" : "kFormulaAliases" + n) << ", " << Quote(m.formula)
      << ", " << m.density << ", " << (m.meanExcitation.empty() ? "0" : m.meanExcitation)
      << ", MaterialState::" << StateName(m.state, m.where) << ", "
      << (m.temperature.empty() ? "293.15" : m.temperature) << ", "
      << (m.pressure.empty() ? "101325" : m.pressure) << ", " << m.referenceId
      << ", MaterialBasis::" << (m.basis == "atoms" ? "Atoms" : "MassFraction") << ", kElements"
      << n << ", " << Quote(m.source) << "},\n";
  }
  o << "  };\n  return kMaterials;\n}\n\n";
  // The keys in byte order, for a binary search at run time: names normalised, formulas as
  // written, each with its material's position.
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < rows.size(); ++i) position.emplace(rows[i].name, i);
  for (const auto& [kind, prefix] : {std::pair<std::string, std::string>{"Name", "name:"}, {"Formula", "formula:"}}) {
    std::size_t count = 0;
    o << "const MaterialKey* Material" << kind << "KeyTable();\n";
    o << "const MaterialKey* Material" << kind << "KeyTable() {\n";
    o << "  static const MaterialKey kKeys[] = {\n";
    for (const auto& [key, name] : keys)
      if (key.compare(0, prefix.size(), prefix) == 0) {
        o << "      {" << Quote(key.substr(prefix.size())) << ", " << position.at(name) << "},\n";
        ++count;
      }
    o << "  };\n  return kKeys;\n}\n";
    o << "extern const std::size_t kMaterial" << kind << "KeyCount;\n";
    o << "const std::size_t kMaterial" << kind << "KeyCount = " << count << ";\n";
  }
  o << "\n}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
}

// The element rows of the NIST material table (G4_H .. G4_Cf) and their I-values.
void Excitation(const std::string& in, const std::string& out) {
  const Csv csv = ReadCsv(in);
  const std::size_t cx = Column(csv, "index", in), cn = Column(csv, "name", in),
                    ci = Column(csv, "I_eV", in);
  std::map<int, double> byZ;
  for (std::size_t i = 0; i < csv.rows.size(); ++i) {
    const auto& r = csv.rows[i];
    const std::string where = in + ":" + std::to_string(csv.lines[i]);
    // Element rows are "G4_" and a symbol of one or two letters, the first upper case.
    const std::string& name = r[cn];
    if (name.size() < 4 || name.size() > 5 || name.compare(0, 3, "G4_") != 0) continue;
    const std::string symbol = name.substr(3);
    if (!std::isupper(static_cast<unsigned char>(symbol[0])) ||
        (symbol.size() == 2 && !std::islower(static_cast<unsigned char>(symbol[1]))))
      continue;
    // In the table an element's index is its Z.
    const int z = static_cast<int>(Number(r[cx], where));
    if (!byZ.emplace(z, Number(r[ci], where)).second) Fail(where + ": element listed twice");
  }
  if (byZ.size() != 98 || byZ.begin()->first != 1 || byZ.rbegin()->first != 98)
    Fail(in + ": expected the 98 element rows G4_H .. G4_Cf");
  std::ostringstream o;
  o << Preamble(csv, BaseName(in), "ravost/data/stopping.h");
  o << "namespace ravost::data::generated {\n\n";
  o << "// eV, index z - 1\nextern const double kElementMeanExcitation[98];\n";
  o << "const double kElementMeanExcitation[98] = {\n";
  for (const auto& [z, v] : byZ) o << "    " << Exact(v) << ",  // Z " << z << "\n";
  o << "};\n\n}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
}

void ReferenceIds(const std::string& in, const std::string& out) {
  const Csv csv = ReadCsv(in);
  const std::size_t cn = Column(csv, "table_name", in), ci = Column(csv, "reference_id", in);
  std::map<std::string, int> byName;
  for (std::size_t i = 0; i < csv.rows.size(); ++i) {
    const auto& r = csv.rows[i];
    const std::string where = in + ":" + std::to_string(csv.lines[i]);
    const double id = Number(r[ci], where);
    if (id < 1 || id != static_cast<int>(id)) Fail(where + ": not a material number");
    if (!byName.emplace(r[cn], static_cast<int>(id)).second) Fail(where + ": listed twice");
  }
  std::ostringstream o;
  o << Preamble(csv, BaseName(in), "ravost/data/stopping.h");
  o << "#include <string_view>\n\nnamespace ravost::data::generated {\n\n";
  o << "struct ReferenceIdRow {\n  std::string_view name;\n  int id;\n};\n\n";
  o << "extern const int kReferenceIdCount;\n";
  o << "const int kReferenceIdCount = " << byName.size() << ";\n";
  o << "// Ordered by name; made when first asked for.\n";
  o << "const ReferenceIdRow* ReferenceIdTable();\n";
  o << "const ReferenceIdRow* ReferenceIdTable() {\n";
  o << "  static const ReferenceIdRow kReferenceIds[" << byName.size() << "] = {\n";
  for (const auto& [name, id] : byName) o << "      {" << Quote(name) << ", " << id << "},\n";
  o << "  };\n  return kReferenceIds;\n}\n\n}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
}

// One table of evaluated stopping powers on its energy grid.
struct Block {
  int material = 0;
  int ion = 0;
  std::vector<std::string> electronic, nuclear, csda;  // numbers as written
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A number as written, checked; "2.120080E+002" stays as it is.
std::string Checked(const std::string& text, const std::string& where) {
  Number(text, where);
  return text;
}

// A grid file: the count, then one energy a line.
std::vector<std::string> ReadGrid(const std::string& path) {
  std::vector<std::string> values;
  int number = 0;
  for (const std::string& raw : Lines(ReadText(path))) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    values.push_back(Checked(line, path + ":" + std::to_string(number)));
  }
  if (values.empty()) Fail(path + ": empty");
  const double count = Number(values.front(), path + ":1");
  values.erase(values.begin());
  if (count != static_cast<double>(values.size()))
    Fail(path + ": the first line says " + Exact(count) + " energies, the file has " +
         std::to_string(values.size()));
  for (std::size_t i = 1; i < values.size(); ++i)
    if (!(Number(values[i], path) > Number(values[i - 1], path)))
      Fail(path + ": the energies do not increase at entry " + std::to_string(i + 1));
  return values;
}

struct LeaveOut {
  int material = 0, ionLo = 0, ionHi = 0;
};

// A comment line of a block file: '#' and then no digit ("#104:6:53" opens a block).
bool IsComment(const std::string& line) {
  return line[0] == '#' && !(line.size() > 1 && std::isdigit(static_cast<unsigned char>(line[1])));
}

std::vector<Block> ReadBlocks(const std::string& path, std::size_t gridSize,
                              const std::vector<LeaveOut>& leaveOut, int& leftOut) {
  std::vector<Block> blocks;
  int number = 0;
  std::size_t expected = 0;
  for (const std::string& raw : Lines(ReadText(path))) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    const std::string line = Trim(raw);
    if (line.empty() || IsComment(line)) continue;
    if (line[0] == '#') {
      if (!blocks.empty() && blocks.back().electronic.size() != expected)
        Fail(where + ": the block before has " + std::to_string(blocks.back().electronic.size()) +
             " values, its header says " + std::to_string(expected));
      int m = 0, z = 0, n = 0;
      if (std::sscanf(line.c_str(), "#%d:%d:%d", &m, &z, &n) != 3 || m < 1 || z < 1 || n < 1)
        Fail(where + ": expected a block header #material:ion:count");
      if (static_cast<std::size_t>(n) != gridSize)
        Fail(where + ": the block has " + std::to_string(n) + " values, the grid " +
             std::to_string(gridSize));
      blocks.push_back(Block{m, z, {}, {}, {}});
      expected = static_cast<std::size_t>(n);
      continue;
    }
    if (blocks.empty()) Fail(where + ": a value before the first block header");
    blocks.back().electronic.push_back(Checked(line, where));
  }
  if (!blocks.empty() && blocks.back().electronic.size() != expected)
    Fail(path + ": the last block is short");
  std::vector<Block> kept;
  for (Block& b : blocks) {
    bool drop = false;
    for (const LeaveOut& l : leaveOut)
      drop = drop || (b.material == l.material && b.ion >= l.ionLo && b.ion <= l.ionHi);
    if (drop) {
      ++leftOut;
    } else {
      kept.push_back(std::move(b));
    }
  }
  return kept;
}

// NIST PSTAR output: "T STOP(e) STOP(n) STOP(t) RANGE(c) RANGE(p) DETOUR" rows after '#'
// header lines.
Block ReadPstar(int material, const std::string& path, std::vector<std::string>& grid,
                std::vector<std::string>& header) {
  Block b{material, 1, {}, {}, {}};
  std::vector<std::string> energies;
  int number = 0;
  for (const std::string& raw : Lines(ReadText(path))) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (header.empty() && Trim(line.substr(1)).size() > 0) header.push_back(Trim(line.substr(1)));
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string x;
    while (fields >> x) f.push_back(x);
    if (f.size() != 7) Fail(where + ": expected 7 columns");
    energies.push_back(Checked(f[0], where));
    b.electronic.push_back(Checked(f[1], where));
    b.nuclear.push_back(Checked(f[2], where));
    b.csda.push_back(Checked(f[4], where));
  }
  if (grid.empty()) grid = energies;
  if (energies != grid) Fail(path + ": another energy grid than the first PSTAR file");
  return b;
}

std::string Array(const std::string& name, const std::vector<std::string>& values) {
  std::ostringstream o;
  o << "const double " << name << "[" << values.size() << "] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % 6 == 0) o << "\n   ";
    o << " " << values[i] << ",";
  }
  o << "\n};\n";
  return o.str();
}

// argv: stopping SET OUT.cpp SOURCE ...
int Stopping(int argc, char** argv) {
  if (argc < 6) return 2;
  const std::string set = argv[2], out = argv[3], source = argv[4];
  static const std::map<std::string, std::pair<std::string, std::string>> kSets{
      {"pstar", {"Pstar", "PstarTables"}},
      {"astar", {"Astar", "AstarTables"}},
      {"icru73", {"Icru73", "Icru73Tables"}},
      {"icru73-revised", {"Icru73Revised", "Icru73RevisedTables"}}};
  if (!kSets.count(set)) return 2;
  const auto& [enumName, function] = kSets.at(set);
  std::vector<Block> blocks;
  std::vector<std::string> grid, comments, inputs;
  int leftOut = 0;
  if (set == "pstar") {
    for (int i = 5; i < argc; ++i) {
      const std::string arg = argv[i];
      const std::size_t eq = arg.find('=');
      if (eq == std::string::npos) Fail("expected ID=FILE, got " + arg);
      const int id = static_cast<int>(Number(arg.substr(0, eq), arg));
      std::vector<std::string> header;
      blocks.push_back(ReadPstar(id, arg.substr(eq + 1), grid, header));
      comments.push_back("material " + std::to_string(id) + ": " + BaseName(arg.substr(eq + 1)) +
                         (header.empty() ? "" : " (\"" + header.front() + "\")"));
      inputs.push_back(BaseName(arg.substr(eq + 1)));
    }
  } else {
    std::vector<LeaveOut> leaveOut;
    std::vector<std::string> files;
    for (int i = 5; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--leave-out" && i + 1 < argc) {
        LeaveOut l;
        if (std::sscanf(argv[++i], "%d:%d-%d", &l.material, &l.ionLo, &l.ionHi) != 3)
          Fail("--leave-out wants MATERIAL:Z1-Z2");
        leaveOut.push_back(l);
        comments.push_back("left out: the blocks of ions Z " + std::to_string(l.ionLo) + ".." +
                           std::to_string(l.ionHi) + " in material " +
                           std::to_string(l.material));
      } else {
        files.push_back(arg);
      }
    }
    if (files.size() != 2) Fail("stopping " + set + " wants GRID.dat DATA.dat");
    grid = ReadGrid(files[0]);
    blocks = ReadBlocks(files[1], grid.size(), leaveOut, leftOut);
    inputs = {BaseName(files[0]), BaseName(files[1])};
    if (static_cast<std::size_t>(leftOut) == 0 && !leaveOut.empty())
      Fail(files[1] + ": --leave-out matched no block");
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
    return std::make_pair(a.material, a.ion) < std::make_pair(b.material, b.ion);
  });
  for (std::size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i].material == blocks[i - 1].material && blocks[i].ion == blocks[i - 1].ion)
      Fail("material " + std::to_string(blocks[i].material) + ", ion " +
           std::to_string(blocks[i].ion) + ": listed twice");

  std::ostringstream o;
  o << "// Generated by ravost_datagen from";
  for (const std::string& in : inputs) o << " " << in;
  o << "; do not edit.\n// Source: " << source << "\n";
  for (const std::string& c : comments) o << "// " << c << "\n";
  o << "#include <iterator>\n#include <vector>\n\n#include \"ravost/data/stopping.h\"\n\nnamespace ravost::data::generated {\n\n";
  // The values of all blocks in one array and the tables as offsets into it: a table of
  // pointers (spans) made by the compiler would be relocated, page by page, at every
  // start of every program that links the data, whether it looks at them or not. The
  // spans are made at the first call instead.
  std::vector<std::string> values;
  std::ostringstream entries;
  auto place = [&](const std::vector<std::string>& v) {
    const std::size_t at = values.size();
    values.insert(values.end(), v.begin(), v.end());
    return std::to_string(at) + ", " + std::to_string(v.size());
  };
  for (const Block& b : blocks) {
    entries << "    {" << b.material << ", " << b.ion << ", " << place(b.electronic) << ", " << place(b.nuclear)
            << ", " << place(b.csda) << "},  // material " << b.material << ", ion Z " << b.ion << "\n";
  }
  o << "namespace {\n\n" << Array("kEnergies", grid) << "\n" << Array("kValues", values) << "\n";
  o << "struct Entry {\n  int material, ion;\n  unsigned electronic, electronicCount, nuclear, nuclearCount, csda, "
       "csdaCount;\n};\n\n";
  o << "const Entry kEntries[" << blocks.size() << "] = {\n" << entries.str() << "};\n\n";
  o << "std::span<const double> Values(unsigned at, unsigned count) {\n"
       "  return count == 0 ? std::span<const double>() : std::span<const double>(kValues + at, count);\n}\n\n";
  o << "}  // namespace\n\n";
  o << "std::span<const StoppingTable> " << function << "();\n";
  o << "std::span<const StoppingTable> " << function << "() {\n"
    << "  static const std::vector<StoppingTable> tables = [] {\n"
    << "    std::vector<StoppingTable> t;\n"
    << "    t.reserve(std::size(kEntries));\n"
    << "    for (const Entry& e : kEntries) {\n"
    << "      t.push_back({StoppingSet::" << enumName << ", e.material, e.ion, kEnergies, "
    << "Values(e.electronic, e.electronicCount),\n"
    << "                   Values(e.nuclear, e.nuclearCount), Values(e.csda, e.csdaCount)});\n"
    << "    }\n"
    << "    return t;\n"
    << "  }();\n"
    << "  return tables;\n"
    << "}\n\n";
  o << "}  // namespace ravost::data::generated\n";
  WriteFile(out, o.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "stopping") {
    if (Stopping(argc, argv) == 0) return 0;
    std::fprintf(stderr,
                 "usage: ravost_datagen stopping {astar|icru73|icru73-revised} OUT.cpp SOURCE "
                 "[--leave-out M:Z1-Z2]... GRID.dat DATA.dat\n"
                 "       ravost_datagen stopping pstar OUT.cpp SOURCE ID=FILE...\n");
    return 2;
  }
  const std::map<std::string, std::function<void(const std::string&, const std::string&)>>
      kinds{{"elements", Elements},
            {"nuclides", Nuclides},
            {"excitation", Excitation},
            {"reference-ids", ReferenceIds}};
  if (argc >= 3 && std::string(argv[1]) == "materials") {
    Materials(std::vector<std::string>(argv + 2, argv + argc - 1), argv[argc - 1]);
    return 0;
  }
  if (argc != 4 || !kinds.count(argv[1])) {
    std::fprintf(stderr,
                 "usage: ravost_datagen {elements|nuclides|excitation|reference-ids} IN OUT.cpp\n"
                 "       ravost_datagen materials NIST.csv ADDED.csv NAMES.csv ELEMENTS.csv "
                 "OUT.cpp\n"
                 "       ravost_datagen stopping ... (see the top of the source)\n");
    return 2;
  }
  kinds.at(argv[1])(argv[2], argv[3]);
  return 0;
}
