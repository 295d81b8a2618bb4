// Materials and layers from text, on any text: a material or ravost::Error, never
// anything else; what is made has finite positive numbers (density, mean excitation
// energy, (A/Z)eff, fractions summing to 1) and a layer a finite thickness of 0 or more.
#include <cmath>
#include <cstdint>
#include <string>

#include "check.h"
#include "ravost/matter/material_text.h"
#include "ravost/physics/error.h"

namespace {

void CheckMaterial(const ravost::physics::Material& m) {
  if (m.density()) FUZZ_CHECK(std::isfinite(*m.density()) && *m.density() > 0);
  FUZZ_CHECK(std::isfinite(m.meanExcitation()) && m.meanExcitation() > 0);
  FUZZ_CHECK(std::isfinite(m.aOverZ()) && m.aOverZ() > 0);
  double atoms = 0, mass = 0;
  for (double f : m.atomFractions()) {
    FUZZ_CHECK(std::isfinite(f) && f >= 0);
    atoms += f;
  }
  for (double f : m.massFractions()) {
    FUZZ_CHECK(std::isfinite(f) && f >= 0);
    mass += f;
  }
  FUZZ_CHECK(std::fabs(atoms - 1) < 1e-9 && std::fabs(mass - 1) < 1e-9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64) return 0;  // a material text is a short line ("isobutane 50mbar 293K 6cm")
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    CheckMaterial(ravost::matter::ParseMaterial(text));
  } catch (const ravost::Error&) {
  }
  try {
    const ravost::physics::Layer layer = ravost::matter::ParseLayer(text);
    CheckMaterial(layer.material);
    FUZZ_CHECK(std::isfinite(layer.thickness) && layer.thickness >= 0);
  } catch (const ravost::Error&) {
  }
  return 0;
}
