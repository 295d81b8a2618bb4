// The embedded material table.
#include "ravost/data/materials.h"

namespace ravost::data {
namespace generated {
extern const MaterialRecord kMaterials[];
extern const std::size_t kMaterialCount;
extern const MaterialKey kMaterialNameKeys[];
extern const std::size_t kMaterialNameKeyCount;
extern const MaterialKey kMaterialFormulaKeys[];
extern const std::size_t kMaterialFormulaKeyCount;
}  // namespace generated

std::span<const MaterialRecord> MaterialRecords() {
  return {generated::kMaterials, generated::kMaterialCount};
}

std::span<const MaterialKey> MaterialNameKeys() {
  return {generated::kMaterialNameKeys, generated::kMaterialNameKeyCount};
}

std::span<const MaterialKey> MaterialFormulaKeys() {
  return {generated::kMaterialFormulaKeys, generated::kMaterialFormulaKeyCount};
}

std::string_view MaterialsSource() {
  return "NIST material compositions, densities and mean excitation energies as built into "
         "Geant4 11.4.0 (G4NistMaterialBuilder.cc; NIST Atomic Weights and Isotopic "
         "Compositions, ICRU Reports 37 and 46)";
}

}  // namespace ravost::data
