// One line of `ravost batch` input, on any text: the case handler answers with one line
// that is a JSON object (so no NaN or infinity in it), whose "line" is the line's number
// and whose "ok" is what the handler returned, with an "error" text when it failed; the
// same line handled again by the same handler (its caches filled now) gives the same
// answer.
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "ravost/cli/batch.h"
#include "ravost/cli/calc.h"

namespace {

// A case may ask for an energy grid of up to 10^6 energies: seconds of work and, with
// the two answers and their parse here, about a gigabyte, which the fuzzer reports as a
// timeout or as memory run out rather than a fault. The harness keeps to grids of
// 10,000 energies (the same code; a grid the parser refuses is still fed).
constexpr std::size_t kMaxGridEnergies = 10'000;

bool AsksForALargeGrid(const std::string& padded, std::size_t size) {
  static simdjson::dom::parser parser;
  simdjson::dom::object fields;
  if (parser.parse(padded.data(), size, false).get_object().get(fields) != simdjson::SUCCESS) return false;
  for (const auto field : fields) {
    std::string_view grid;
    if (field.key != "grid" || field.value.get_string().get(grid) != simdjson::SUCCESS) continue;
    try {
      if (ravost::cli::ParseGrid(grid).size() > kMaxGridEnergies) return true;
    } catch (...) {
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;  // a case is a short line
  // The line with the room the runner leaves after every line.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\n') != std::string::npos) return 0;  // the runner cuts the lines
  text.append(ravost::batch::kLinePadding, ' ');
  const std::string_view line(text.data(), size);
  if (AsksForALargeGrid(text, size)) return 0;
  static const ravost::batch::Handler handler = ravost::cli::MakeCaseHandler();
  constexpr std::uint64_t kNumber = 17;
  std::string out;
  const bool ok = handler(line, kNumber, out);
  FUZZ_CHECK(out.find('\n') == std::string::npos);

  static simdjson::dom::parser parser;
  simdjson::dom::object result;
  FUZZ_CHECK(parser.parse(out).get_object().get(result) == simdjson::SUCCESS);
  std::uint64_t number = 0;
  FUZZ_CHECK(result["line"].get_uint64().get(number) == simdjson::SUCCESS && number == kNumber);
  bool said = !ok;
  FUZZ_CHECK(result["ok"].get_bool().get(said) == simdjson::SUCCESS && said == ok);
  if (!ok) {
    std::string_view error;
    FUZZ_CHECK(result["error"].get_string().get(error) == simdjson::SUCCESS && !error.empty());
  }

  std::string again;
  FUZZ_CHECK(handler(line, kNumber, again) == ok);
  FUZZ_CHECK(again == out);
  return 0;
}
