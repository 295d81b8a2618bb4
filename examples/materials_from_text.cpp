// The matter layer from a program: materials by name and formula, a gas at a pressure,
// layers with units, and the stopping power of an ion in each.
//
//   cmake --build build --target materials_from_text && build/examples/materials_from_text
#include <cstdio>

#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost;
  const physics::Ion c12 = physics::Ion::Parse("12C");
  const double e = matter::EnergyPerNucleon(matter::ParseEnergy("600MeV"), c12.a());  // 50 MeV/u

  for (const char* text : {"mylar", "C8H8 1.06g/cm3", "[6]LiF", "isobutane 50mbar 293K"}) {
    const physics::Material m = matter::ParseMaterial(text);
    const physics::StoppingValues v = physics::Stopping(c12, m, e);
    std::printf("%-24s %-10s rho %-12.6g I %6.2f eV (%s)  S %.5f MeV/(mg/cm2)\n", text,
                m.name().c_str(), m.density().value_or(0), m.meanExcitation(),
                m.meanExcitationGiven() ? "given" : "model", v.stopping);
  }

  // A stack of layers from text; thicknesses in any unit become mg/cm^2.
  std::vector<physics::Layer> stack;
  for (const char* text : {"mylar 2um", "isobutane 50mbar 293K 6cm", "Si 300um"})
    stack.push_back(matter::ParseLayer(text));
  const physics::Traversal t = physics::Traverse(c12, stack, 600.0);
  for (std::size_t i = 0; i < t.layers.size(); ++i)
    std::printf("%-10s %8.4f mg/cm2  loss %8.4f MeV  behind %9.4f MeV\n",
                stack[i].material.name().c_str(), stack[i].thickness, t.layers[i].loss,
                t.layers[i].exitEnergy);

  // Bad input: one exception type, a message that names the token.
  try {
    matter::ParseLayer("mylr 2um");
  } catch (const Error& error) {
    std::printf("%s\n", error.what());
  }
  return 0;
}
