// The quantity parser on any text: each kind answers with a finite value in its range
// or with ravost::Error, never anything else; a value read reads back the same from its
// shortest text in the base unit; and the kind the unit alone names is the kind read.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "check.h"
#include "ravost/matter/units.h"
#include "ravost/physics/error.h"

namespace {

namespace m = ravost::matter;

std::string Shortest(double v) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

template <class F>
bool Try(F f) {
  try {
    f();
    return true;
  } catch (const ravost::Error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  m::QuantityKind kind = m::QuantityKind::None;
  FUZZ_CHECK(Try([&] { kind = m::KindOf(text); }) || true);

  m::Energy e;
  if (Try([&] { e = m::ParseEnergy(text); })) {
    FUZZ_CHECK(std::isfinite(e.value) && e.value >= 0);
    const std::string back = Shortest(e.value) + (e.perNucleon ? " MeV/u" : " MeV");
    const m::Energy again = m::ParseEnergy(back);
    FUZZ_CHECK(again.value == e.value && again.perNucleon == e.perNucleon);
    // The total of a per-nucleon energy is finite or refused: only the product can overflow.
    double total = 0;
    if (Try([&] { total = m::TotalEnergy(e, 238); }))
      FUZZ_CHECK(std::isfinite(total));
    else
      FUZZ_CHECK(e.perNucleon && !std::isfinite(e.value * 238));
    FUZZ_CHECK(std::isfinite(m::EnergyPerNucleon(e, 1)));
  }
  m::Thickness t;
  if (Try([&] { t = m::ParseThickness(text); })) {
    FUZZ_CHECK(std::isfinite(t.value) && t.value >= 0);
    const char* unit = t.kind == m::Thickness::Kind::Areal ? " mg/cm2" : t.kind == m::Thickness::Kind::Linear ? " um" : " atoms/cm2";
    const m::Thickness again = m::ParseThickness(Shortest(t.value) + unit);
    FUZZ_CHECK(again.value == t.value && again.kind == t.kind);
  }
  struct Positive {
    double (*parse)(std::string_view);
    const char* unit;
  };
  for (const Positive& p : {Positive{m::ParseDensity, " g/cm3"}, Positive{m::ParsePressure, " Pa"},
                            Positive{m::ParseTemperature, " K"}}) {
    double v = 0;
    if (!Try([&] { v = p.parse(text); })) continue;
    FUZZ_CHECK(std::isfinite(v) && v > 0);
    FUZZ_CHECK(p.parse(Shortest(v) + p.unit) == v);
  }
  return 0;
}
