// Look-ups in the embedded AME2020 mass table.
#include "ravost/data/nuclides.h"

#include <algorithm>
#include <cmath>

namespace ravost::data {
namespace generated {
extern const NuclideMass kNuclides[3558];
}

std::span<const NuclideMass> Nuclides() { return generated::kNuclides; }

const NuclideMass* FindNuclide(int z, int a) {
  const auto all = Nuclides();
  const auto it = std::lower_bound(all.begin(), all.end(), std::make_pair(z, a),
                                   [](const NuclideMass& n, const std::pair<int, int>& key) {
                                     return std::make_pair(n.z, n.a) < key;
                                   });
  if (it == all.end() || it->z != z || it->a != a) return nullptr;
  return &*it;
}

double ElectronBindingMeV(int z) {
  if (z <= 0) return 0;
  const double zz = z;
  return (14.4381 * std::pow(zz, 2.39) + 1.55468e-6 * std::pow(zz, 5.35)) * 1e-6;
}

double NuclearMassMeV(const NuclideMass& n) {
  return n.atomicMassU * kAtomicMassUnitMeV - n.z * kElectronMassMeV + ElectronBindingMeV(n.z);
}

std::string_view NuclidesSource() {
  return "AME2020 atomic mass evaluation: W.J. Huang et al., Chinese Physics C 45 (2021) "
         "030002; M. Wang et al., Chinese Physics C 45 (2021) 030003 (file mass.mas20 of "
         "3 Mar 2021)";
}

}  // namespace ravost::data
