// The embedded material table.
#include "ravost/data/materials.h"

namespace ravost::data {
namespace generated {
extern const MaterialRecord kMaterials[];
extern const std::size_t kMaterialCount;
}  // namespace generated

std::span<const MaterialRecord> MaterialRecords() {
  return {generated::kMaterials, generated::kMaterialCount};
}

std::string_view MaterialsSource() {
  return "NIST material compositions, densities and mean excitation energies as built into "
         "Geant4 11.4.0 (G4NistMaterialBuilder.cc; NIST Atomic Weights and Isotopic "
         "Compositions, ICRU Reports 37 and 46)";
}

}  // namespace ravost::data
