// What every calculation hands to the output writer: a table of named columns with
// units, rows of numbers and texts, and the provenance of the numbers (program, model,
// omega, the materials, free key/values).
//
//   Table t{{{"E", "MeV/u"}, {"R", "mg/cm2"}, {"stopped", ""}}};
//   t.Add({10.0, 12.5, false});
//   Meta meta{.program = "ravost", .version = NT_VERSION, .command = "range"};
//   Write(t, meta, Format::Csv, sink);   // writer.h
//
// The types know nothing of physics: a front end fills MaterialInfo from its own
// material values, so that any program (ravost, kintab) writes through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ravost::output {

// One cell: empty (written as nothing in CSV, null in JSON), a truth value, an integer,
// a real number or a text.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

struct Column {
  std::string name;  // "E", "R", "loss"
  std::string unit;  // "MeV/u", "mg/cm2"; empty for counts, names and truth values
};

class Table {
 public:
  Table() = default;
  // The columns with what the writers need of them once: each name as a JSON key.
  struct Columns {
    explicit Columns(std::vector<Column> columns);
    std::vector<Column> list;
    std::vector<std::string> jsonKeys;  // "\"name\":"
  };

  explicit Table(std::vector<Column> columns) : columns_(std::make_shared<const Columns>(std::move(columns))) {}
  Table(std::initializer_list<Column> columns) : Table(std::vector<Column>(columns)) {}
  // Columns shared by many tables of the same shape (the batch runner makes one table a
  // case); a column added later is this table's own.
  explicit Table(std::shared_ptr<const Columns> columns) : columns_(std::move(columns)) {}
  // Columns that outlive every table (a function's static), shared without a count: the
  // batch's threads make tables of them side by side, and a shared count would be one
  // memory location that all of them write.
  explicit Table(const Columns& columns) : columns_(std::shared_ptr<const Columns>(std::shared_ptr<void>(), &columns)) {}

  const std::vector<Column>& columns() const { return columns_->list; }
  const std::vector<std::string>& jsonKeys() const { return columns_->jsonKeys; }
  // Room for `rows` rows.
  void Reserve(std::size_t rows) { rows_.reserve(rows); }
  const std::vector<std::vector<Value>>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }

  // A further column; rows already added get an empty cell in it. Returns its index.
  std::size_t AddColumn(Column column);
  // A row of one value per column (fewer values leave the last cells empty; more is a
  // programming error and throws std::logic_error).
  void Add(std::vector<Value> row);
  // The cell of `row` in the column named `name`, for a front end that fills cells
  // after the row was added (extra columns).
  Value& At(std::size_t row, std::string_view name);

 private:
  std::shared_ptr<const Columns> columns_ = std::make_shared<const Columns>(std::vector<Column>{});
  std::vector<std::vector<Value>> rows_;
};

// One element of a material as the provenance lists it.
struct ElementInfo {
  std::string symbol{};       // "C"
  int z = 0;
  double a = 0;             // atomic mass used, u
  double atomFraction = 0;  // share of the atoms (sum 1)
  double massFraction = 0;  // share of the mass (sum 1)
};

struct MaterialInfo {
  std::string name{};                     // as the outputs call it: "mylar", "H2O"
  std::string phase{};                    // "solid", "liquid", "gas"
  std::vector<ElementInfo> elements{};
  std::optional<double> density{};        // g/cm^3, when known
  bool densityGiven = false;            // typed by the user (or the gas law from a typed pressure or temperature)
  double meanExcitation = 0;            // eV, the value the model uses
  bool meanExcitationGiven = false;     // typed by the user instead of the model's own
};

// The provenance of a table.
struct Meta {
  std::string program{};     // "ravost", "kintab"
  std::string version{};     // "1.0.0"
  std::string command{};     // "range", "stack", ...
  std::string title{};       // one line for the eye: "C-12 in mylar"
  std::optional<std::string> model{};  // "fit", "evaluated"
  std::optional<double> omega{};       // eV
  std::optional<std::string> ion{};    // "C-12"
  std::vector<MaterialInfo> materials{};
  // Further facts in order: the ion's Z and A, the energy asked, a reaction...
  std::vector<std::pair<std::string, Value>> extra{};

  void Add(std::string key, Value value) { extra.emplace_back(std::move(key), std::move(value)); }
};

}  // namespace ravost::output
