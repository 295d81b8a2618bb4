// Ions by charge and mass number or by name.
#include "ravost/physics/ion.h"

#include <string>

#include "ravost/data/elements.h"
#include "ravost/data/nuclide_name.h"
#include "ravost/data/nuclides.h"
#include "ravost/physics/error.h"

namespace ravost::physics {

Ion::Ion(int z, int a) : z_(z), a_(a) {
  if (z < 1 || z > kMaxZ)
    throw Error("ion charge number Z = " + std::to_string(z) + " is outside 1.." +
                std::to_string(kMaxZ));
  if (a < z || a > kMaxMassNumber)
    throw Error("ion mass number A = " + std::to_string(a) + " is outside " +
                std::to_string(z) + ".." + std::to_string(kMaxMassNumber) + " for Z = " +
                std::to_string(z));
  const data::NuclideMass* nuclide = data::FindNuclide(z, a);
  massU_ = nuclide ? nuclide->atomicMassU : static_cast<double>(a);
  fit_ = detail::MakeIonConstants(z, a, detail::IonZSquared(z), detail::IonZTwoThirds(z));
}

std::string Ion::name() const {
  const data::ElementInfo* element = data::Element(z_);
  return std::string(element->symbol) + "-" + std::to_string(a_);
}

Ion Ion::Parse(std::string_view notation) {
  const data::NuclideParse nuclide = data::ParseNuclide(notation);
  std::string why = nuclide.error;
  if (nuclide && nuclide.z == 0)
    why = "a neutron has no charge and is not slowed down by ionisation";
  if (!why.empty())
    throw Error("cannot read the ion \"" + std::string(notation) + "\": " + why +
                " (use e.g. 12C, C-12, p, d, t or alpha)");
  return Ion(nuclide.z, nuclide.a);
}

}  // namespace ravost::physics
