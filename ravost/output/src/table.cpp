#include "ravost/output/table.h"

#include <stdexcept>

#include "ravost/output/json.h"

namespace ravost::output {

Table::Columns::Columns(std::vector<Column> columns) : list(std::move(columns)) {
  for (const Column& c : list) {
    std::string key;
    AppendJsonString(key, c.name);
    key += ':';
    jsonKeys.push_back(std::move(key));
  }
}

std::size_t Table::AddColumn(Column column) {
  std::vector<Column> list = columns_->list;
  list.push_back(std::move(column));
  columns_ = std::make_shared<const Columns>(std::move(list));
  for (auto& row : rows_) row.resize(columns_->list.size());
  return columns_->list.size() - 1;
}

void Table::Add(std::vector<Value> row) {
  if (row.size() > columns_->list.size())
    throw std::logic_error("a row of " + std::to_string(row.size()) + " cells for " +
                           std::to_string(columns_->list.size()) + " columns");
  row.resize(columns_->list.size());
  rows_.push_back(std::move(row));
}

Value& Table::At(std::size_t row, std::string_view name) {
  for (std::size_t c = 0; c < columns_->list.size(); ++c)
    if (columns_->list[c].name == name) return rows_.at(row)[c];
  throw std::logic_error("no column named " + std::string(name));
}

}  // namespace ravost::output
