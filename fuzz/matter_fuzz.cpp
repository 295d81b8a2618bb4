// libFuzzer harness of the matter layer's text parsers: formulas, quantities with units,
// materials and layers. Any input must give a value or a ravost::Error, never another
// exception, a crash, a hang or a value that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ravost/matter/formula.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"
#include "ravost/physics/error.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const ravost::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravost::matter;
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Try([&] {
    const auto elements = ParseFormula(text);
    Check(!elements.empty());
    for (const FormulaElement& e : elements) Check(e.atoms > 0 && std::isfinite(e.atoms) && e.atomicMass > 0);
    Check(std::isfinite(MolarMass(elements)));
  });
  Try([&] { Check(std::isfinite(ParseEnergy(text).value)); });
  Try([&] { Check(ParseThickness(text).value >= 0); });
  Try([&] { Check(ParseDensity(text) > 0); });
  Try([&] { Check(ParsePressure(text) > 0); });
  Try([&] { Check(ParseTemperature(text) > 0); });
  KindOf(text);
  FindMaterial(text);
  SearchMaterials(text);
  if (size <= 24) SuggestMaterials(text);
  Try([&] {
    const auto m = ParseMaterial(text);
    if (m.density()) Check(*m.density() > 0 && std::isfinite(*m.density()));
    Check(std::isfinite(m.meanExcitation()));
  });
  Try([&] {
    const auto layer = ParseLayer(text);
    Check(layer.thickness >= 0 && std::isfinite(layer.thickness));
  });
  return 0;
}
