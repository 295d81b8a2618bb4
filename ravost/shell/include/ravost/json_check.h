// The first problem of a JSON text, in the words setup files have always been answered
// with. The setup reader used to be built on simdjson's document parser and answered a
// damaged file with "not JSON: " and that parser's message; the reader now takes its
// values from nlohmann-json (header only, so that the program links no shared C++
// library), and this check keeps the answers: it finds the problem simdjson's parser
// reports first (its scan of the whole text for unclosed strings, unescaped control
// characters, emptiness and UTF-8, then its walk of the structure, value by value) and
// names it with that parser's text. tests/ravost/json_check_test.cpp compares the two
// over damaged and generated texts.
#pragma once

#include <string_view>

namespace ravost::json_check {

// Nesting that simdjson's parser refuses: this many arrays and objects, none empty.
constexpr int kMaxDepth = 1024;

// Empty when `text` is one JSON value as simdjson's parser takes it; else that parser's
// message for the problem it meets first.
std::string_view FirstProblem(std::string_view text);

}  // namespace ravost::json_check
