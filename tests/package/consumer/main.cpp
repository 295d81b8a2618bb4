// Uses each installed library once: the physics, the matter layer (a material by name),
// the data layer (a nuclide's mass) and kintab's kinematics (a Q value).
#include <cstdio>

#include "kintab/core/reaction.h"
#include "ravost/data/nuclides.h"
#include "ravost/matter/material_text.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost::physics;
  const Ion c12 = Ion::Parse("C-12");
  const Material mylar = ravost::matter::ParseMaterial("mylar");
  const StoppingValues v = Stopping(c12, mylar, 10.0);
  std::printf("range of C-12 at 10 MeV/u in Mylar: %.6g mg/cm2\n", v.range);
  std::printf("C-12 atomic mass: %.9g u\n", c12.massU());
  std::printf("Q of 12C(d,p)13C: %.6g MeV\n", kintab::ParseReaction("12C(d,p)13C").Q());
  return v.range > 0 ? 0 : 1;
}
