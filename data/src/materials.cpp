// The embedded material table.
#include "ravost/data/materials.h"

namespace ravost::data {
namespace generated {
const MaterialRecord* MaterialTable();
extern const std::size_t kMaterialCount;
const MaterialKey* MaterialNameKeyTable();
extern const std::size_t kMaterialNameKeyCount;
const MaterialKey* MaterialFormulaKeyTable();
extern const std::size_t kMaterialFormulaKeyCount;
}  // namespace generated

std::span<const MaterialRecord> MaterialRecords() {
  return {generated::MaterialTable(), generated::kMaterialCount};
}

std::span<const MaterialKey> MaterialNameKeys() {
  return {generated::MaterialNameKeyTable(), generated::kMaterialNameKeyCount};
}

std::span<const MaterialKey> MaterialFormulaKeys() {
  return {generated::MaterialFormulaKeyTable(), generated::kMaterialFormulaKeyCount};
}

std::string_view MaterialsSource() {
  return "NIST material compositions, densities and mean excitation energies as built into "
         "Geant4 11.4.0 (G4NistMaterialBuilder.cc; NIST Atomic Weights and Isotopic "
         "Compositions, ICRU Reports 37 and 46)";
}

}  // namespace ravost::data
