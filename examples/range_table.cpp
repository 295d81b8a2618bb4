// A range table: alpha particles in silicon from 1 to 10 MeV/u, every energy in one call
// on a calculator prepared once (the energies are evaluated several at a time).
#include <cstdio>
#include <vector>

#include "ravost/matter/material_text.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost::physics;
  const Calculator alpha(Ion::Parse("alpha"), ravost::matter::ParseMaterial("Si"));
  std::vector<double> energies;  // MeV/u
  for (double e = 1; e <= 10; e += 1) energies.push_back(e);
  std::vector<StoppingValues> values(energies.size());
  alpha.At(energies, values);

  std::printf("%8s %8s %12s %8s %18s %18s\n", "E (MeV)", "E/A", "R (mg/cm2)", "R (um)",
              "S (MeV/(mg/cm2))", "REL (MeV/(mg/cm2))");
  for (std::size_t i = 0; i < energies.size(); ++i)
    std::printf("%8.2f %8.3f %12.5g %8.4g %18.5g %18.5g\n", energies[i] * 4, energies[i],
                values[i].range, MgCm2ToMicrometres(values[i].range, alpha.material()),
                values[i].stopping, values[i].rel);
}
