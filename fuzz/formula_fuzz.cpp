// The chemical-formula parser on any text: it answers with elements or with
// ravost::Error, never anything else; every element is real, with a positive finite
// count and mass; and the elements written back as a formula parse to the same
// elements.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "ravost/data/elements.h"
#include "ravost/matter/formula.h"
#include "ravost/physics/error.h"

namespace {

std::vector<ravost::matter::FormulaElement> Parse(std::string_view text, bool& ok) {
  ok = false;
  try {
    auto elements = ravost::matter::ParseFormula(text);
    ok = true;
    return elements;
  } catch (const ravost::Error&) {
    return {};
  }
}

std::string Count(double atoms) {
  char buf[400];  // a double in fixed notation has at most 309 digits before the point
  // Fixed notation: the formula grammar has no exponents.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, atoms, std::chars_format::fixed);
  FUZZ_CHECK(ec == std::errc());
  return std::string(buf, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool ok = false;
  const auto elements = Parse(text, ok);
  if (!ok) return 0;
  std::string written;
  for (const auto& e : elements) {
    FUZZ_CHECK(e.z >= 1 && e.z <= ravost::data::kElementCount);
    FUZZ_CHECK(std::isfinite(e.atoms) && e.atoms > 0);
    FUZZ_CHECK(std::isfinite(e.atomicMass) && e.atomicMass > 0);
    FUZZ_CHECK(e.massNumber >= 0);
    // Each element in parentheses: a decimal count before "H2O" would read as a hydrate.
    written += "(";
    if (e.massNumber > 0) written += "[" + std::to_string(e.massNumber) + "]";
    written += std::string(ravost::data::Element(e.z)->symbol);
    written += ")" + Count(e.atoms);
  }
  FUZZ_CHECK(std::isfinite(ravost::matter::MolarMass(elements)));
  if (written.size() > 4096) return 0;  // counts with hundreds of digits: nothing new
  bool again = false;
  const auto reparsed = Parse(written, again);
  FUZZ_CHECK(again);
  FUZZ_CHECK(reparsed.size() == elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    FUZZ_CHECK(reparsed[i].z == elements[i].z && reparsed[i].massNumber == elements[i].massNumber);
    FUZZ_CHECK(reparsed[i].atoms == elements[i].atoms);
    FUZZ_CHECK(reparsed[i].atomicMass == elements[i].atomicMass);
  }
  return 0;
}
