// The setup reader's check of damaged JSON against simdjson's document parser, whose
// messages setup files have always been answered with: the same verdict and message for
// every problem and for texts made by damaging good setups.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <random>
#include <string>
#include <vector>

#include "ravost/json_check.h"

namespace ravost {
namespace {

std::string Simdjson(simdjson::dom::parser& parser, const std::string& text) {
  simdjson::dom::element doc;
  const auto err = parser.parse(text).get(doc);
  return err ? simdjson::error_message(err) : "";
}

TEST(JsonCheck, EachProblemAsSimdjsonNamesIt) {
  const std::string deep(1023, '['), deeper(1024, '[');
  const std::vector<std::string> texts = {
      // good
      "{}", "[]", "{\"a\": [1, -0, 2.5e-3, true, false, null, \"\\u00e9\\ud83d\\ude00\\n\"]}", "5", "\"x\"", "true",
      "null", "[18446744073709551615, -9223372036854775808, 1e-400, 0e999]", deep + std::string(1023, ']'),
      deep + "[]" + std::string(1023, ']'),
      // the scan of the whole text: unclosed before control characters before empty before UTF-8
      "", " \n\t", "[\"abc", "[\"a\x01\"]", "[\"a\x01\"] \"", "[\"\xff\"]", "\xff", "[1]\xff \"", "[\"\xed\xa0\x80\"]",
      "[\"\xc3\"]", "[\"\xf4\x90\x80\x80\"]", "[\"\xe0\x80\xaf\"]", "\\\"", "[\"a\\\"]",
      // the walk: structure, depth, strings, words, numbers, in the order met
      "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[1 2]", "{\"a\":1}}", "[1]]", "[[1]", "{1:2}", "{\"a\" 1}",
      "[1] [2]", "1 2", "\"a\"b", deeper + std::string(1024, ']'), "[\"\\x\"]", "[\"\\u12\"]", "[\"\\ud800\"]",
      "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", "{\"\\q\": 1}", "[tru]", "[truex]", "[nul]", "[fals]", "tru", "truex",
      "[01]", "[1.]", "[.5]", "[1e]", "[1e+]", "[-]", "[1.5.3]", "[1x]", "[1e400]", "[-1e400]", "[1.8e308]",
      "[18446744073709551616]", "[99999999999999999999]", "[-9223372036854775809]", "[123456789012345678901]",
      "12abc", "[01, \"\\x\"]", "[\"\\x\", 01]", "[1,, \"\\x\"]", "[tru, 01]", "{\"a\": [1 }", "[\x7f]", "1\"a\""};
  simdjson::dom::parser parser;
  for (const std::string& t : texts) EXPECT_EQ(json_check::FirstProblem(t), Simdjson(parser, t)) << "[" << t << "]";
}

TEST(JsonCheck, DamagedSetupsAsSimdjsonNamesThem) {
  const std::vector<std::string> seeds = {
      R"({"ion": "12C", "energy": "10 MeV/u", "omega": "0.5 keV", "units": "mg/cm2",
          "layers": ["Si 300um", {"material": "N2 gas", "thickness": "1 mg/cm2"},
                     {"elements": [[2, 1, 1.008], [1, 8, 16]], "density": "1 g/cm3", "thickness": 100}],
          "order": [3, 1]})",
      R"({"ion": {"z": 2, "a": 3}, "energy": 50, "omega": 250, "units": "um", "layers": [
          {"elements": [[1, 7, 14.007]], "state": "gas", "density": 0.00125, "thickness": 2.5}], "order": [1]})"};
  const std::vector<std::string> pieces = {
      "{", "}", "[", "]", ":", ",", "\"", "\\", " ", "\n", "0", "1", "-", ".", "e", "+", "true", "nul", "\\u", "\\uD800",
      "\\uDC00", "\\ud83d\\ude00", "1e400", "-0", "18446744073709551616", "01", "1.", std::string(1, '\0'), "\x01",
      "\x7f", "\xc3\xa9", "\xc3", "\xed\xa0\x80", "\xff"};
  std::mt19937_64 random(16);
  simdjson::dom::parser parser;
  int differences = 0;
  for (int n = 0; n < 20000 && differences < 10; ++n) {
    std::string t = seeds[random() % seeds.size()];
    for (int m = random() % 2 ? 1 : 1 + static_cast<int>(random() % 4); m > 0; --m) {
      const std::size_t at = random() % (t.size() + 1);
      switch (random() % 5) {
        case 0: t.erase(at, 1 + random() % 3); break;
        case 1: t.insert(at, pieces[random() % pieces.size()]); break;
        case 2: if (at < t.size()) t[at] = static_cast<char>(random() % 256); break;
        case 3: t.resize(at); break;
        case 4: t.insert(random() % (t.size() + 1), t.substr(at, 1 + random() % 20)); break;
      }
    }
    const std::string want = Simdjson(parser, t);
    if (json_check::FirstProblem(t) != want) {
      ++differences;
      ADD_FAILURE() << "[" << t << "]: simdjson says \"" << want << "\", the check \"" << json_check::FirstProblem(t)
                    << "\"";
    }
  }
}

}  // namespace
}  // namespace ravost
