// The one output writer: a table with its provenance as aligned text, CSV, TSV, JSON,
// JSON Lines or the interactive program's .tab range-table file.
//
//   text   columns aligned, names and units in two header lines, numbers rounded for the
//          eye (6 significant digits); a title line above when the meta has one
//   csv    "# " provenance lines, then a header row of the column names and the rows;
//   tsv    texts with a comma, quote or line end quoted as RFC 4180 says (TSV: tabs and
//          line ends in texts become blanks)
//   json   {"meta": {...}, "rows": [{name: value, ...}, ...]}
//   jsonl  {"meta": {...}} on the first line, then one row object per line
//   tab    the .tab file byte for byte (only for a range table: columns E/A, R, S, REL)
//
// Numbers in CSV, TSV, JSON and JSON Lines keep full precision: the shortest text that
// reads back as the same double. A number that is not finite is written as an empty
// cell (CSV, TSV) or null (JSON).
#pragma once

#include <string>
#include <string_view>

#include "ravost/output/table.h"

namespace ravost::output {

enum class Format { Text, Csv, Tsv, Json, Jsonl, Tab };

// "text", "csv", "tsv", "json", "jsonl", "tab"; throws std::invalid_argument for any
// other name, listing the names.
Format ParseFormat(std::string_view name);
std::string_view FormatName(Format format);
// "text|csv|tsv|json|jsonl|tab", for help texts.
std::string_view FormatNames();

// The whole output. Throws std::invalid_argument when the table cannot go into the format
// (Tab for anything but a range table).
std::string Render(const Table& table, const Meta& meta, Format format);

// The parts, for writers that stream (one JSON object per line).
// The provenance as "# " lines, each ended by "\n".
std::string ProvenanceComment(const Table& table, const Meta& meta);
// The meta object (compact JSON, no line end).
std::string MetaJson(const Table& table, const Meta& meta);
// One row as a compact JSON object keyed by the column names.
std::string RowJson(const Table& table, std::size_t row);
void AppendRowJson(std::string& out, const Table& table, std::size_t row);

}  // namespace ravost::output
