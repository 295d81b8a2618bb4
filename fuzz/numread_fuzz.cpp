// The number reader on any text: every value read is finite, reads back bit for bit
// from its shortest text, and the number writers' texts of it read back to it within
// their rounding.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "common/numfmt.h"
#include "common/numread.h"

namespace {

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  return lines;
}

double ReadBack(const std::string& text) {
  num::StringLineSource source({text});
  num::NumberReader reader(source);
  double v = 0;
  FUZZ_CHECK(reader.ReadReal(v) == num::ReadStatus::Ok);
  return v;
}

void CheckReal(double v) {
  FUZZ_CHECK(std::isfinite(v));
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  const double back = ReadBack(std::string(buf, end));
  FUZZ_CHECK(back == v && std::signbit(back) == std::signbit(v));
  // Scientific form: exactly as wide as asked (the exponent always has four digits),
  // and as close as its digits allow.
  const std::string sci = num::FormatSci(v, 12);
  FUZZ_CHECK(sci.size() == 12);
  const double fromSci = ReadBack(sci);
  FUZZ_CHECK(std::fabs(fromSci - v) <= 5.0001e-4 * std::fabs(v));
  // Fixed form with six decimals: within half a unit of the last decimal.
  if (std::fabs(v) < 1e15) {
    const double fromFixed = ReadBack(num::FormatFixed(v, 1, 6));
    FUZZ_CHECK(std::fabs(fromFixed - v) <= 5.0001e-7 + 1e-15 * std::fabs(v));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t plan = data[0];  // which reads to make, two bits each
  num::StringLineSource source(Lines(data + 1, size - 1));
  num::NumberReader reader(source);
  for (int i = 0; i < 64; ++i) {
    num::ReadStatus status;
    switch ((plan >> (2 * (i % 4))) & 3) {
      case 0: {
        double v = 0;
        status = reader.ReadReal(v);
        if (status == num::ReadStatus::Ok) CheckReal(v);
        break;
      }
      case 1: {
        std::int16_t v = 0;
        status = reader.ReadInt16(v);
        if (status == num::ReadStatus::Ok) {
          num::StringLineSource again({std::to_string(v)});
          num::NumberReader r2(again);
          std::int16_t w = 0;
          FUZZ_CHECK(r2.ReadInt16(w) == num::ReadStatus::Ok && w == v);
        }
        break;
      }
      case 2: {
        std::string text;
        status = reader.ReadText(text, 79);
        FUZZ_CHECK(text.size() <= 79);
        break;
      }
      default:
        status = reader.DiscardLine();
        break;
    }
    FUZZ_CHECK(reader.LastToken().size() <= 32);
    if (status == num::ReadStatus::EndOfInput) break;
  }
  return 0;
}
