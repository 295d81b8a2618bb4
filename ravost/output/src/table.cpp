#include "ravost/output/table.h"

#include <stdexcept>

namespace ravost::output {

std::size_t Table::AddColumn(Column column) {
  columns_.push_back(std::move(column));
  for (auto& row : rows_) row.resize(columns_.size());
  return columns_.size() - 1;
}

void Table::Add(std::vector<Value> row) {
  if (row.size() > columns_.size())
    throw std::logic_error("a row of " + std::to_string(row.size()) + " cells for " +
                           std::to_string(columns_.size()) + " columns");
  row.resize(columns_.size());
  rows_.push_back(std::move(row));
}

Value& Table::At(std::size_t row, std::string_view name) {
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].name == name) return rows_.at(row)[c];
  throw std::logic_error("no column named " + std::string(name));
}

}  // namespace ravost::output
