// Pieces of JSON text, shared by the writer and the batch runner: strings escaped as
// RFC 8259 asks, numbers in the shortest form that reads back as the same double.
#pragma once

#include <string>
#include <string_view>

#include "ravost/output/table.h"

namespace ravost::output {

// Appends `text` as a JSON string (quotes included). Bytes that are not valid UTF-8 are
// replaced by U+FFFD, so the output is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);
// Appends the shortest decimal text that reads back as `value` ("0.1", "1e+20", "250");
// null when it is not finite.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonValue(std::string& out, const Value& value);

// The shortest round-trip text of `value` without JSON's null ("nan", "inf" as they
// are; the writers keep such values out of their outputs).
void AppendShortest(std::string& out, double value);

// The same texts written at `p`, which has room for kMaxShortest characters (all of which
// they may overwrite); they return the end of the text (for a writer that fills a buffer
// sized beforehand).
constexpr std::size_t kMaxShortest = 32;  // "-2.2250738585072014e-308" is 24
char* WriteShortest(char* p, double value);
char* WriteJsonNumber(char* p, double value);

}  // namespace ravost::output
