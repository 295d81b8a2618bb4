// The range of C-12 at 10 MeV per nucleon in Mylar.
#include <cstdio>

#include "ravost/matter/material_text.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost::physics;
  const Ion c12 = Ion::Parse("12C");
  const Material mylar = ravost::matter::ParseMaterial("mylar");  // the material table
  const StoppingValues v = Stopping(c12, mylar, 10.0);             // 10 MeV/u
  std::printf("C-12 at 10 MeV/u in %s: range %.4g mg/cm2 = %.4g um, S %.4g MeV/(mg/cm2)\n",
              mylar.name().c_str(), v.range, MgCm2ToMicrometres(v.range, mylar), v.stopping);
}
