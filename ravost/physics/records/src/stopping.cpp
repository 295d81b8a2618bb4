// The program's stopping routine and material preparation, on the library's range-fit
// model.
#include "ravost/stopping.h"

#include "call_constants.h"
#include "fit_kernel.h"

namespace ravost {

namespace fit = physics::detail;

double RangeExtension(double x) { return fit::ExtensionShape(x); }

double RangeExtensionSlope(double x) { return fit::ExtensionShapeSlope(x); }

void PrepareMaterial(Material& material, bool gaseous) {
  // Only the entries in use count; a count outside 1..5 reads no further than the table.
  const std::span<const ElementEntry> used = detail::ElementsInUse(material);
  const std::span<ElementEntry> elements{material.elements.items.data(), used.size()};
  const fit::FitAverages averages = fit::PrepareElements(elements, gaseous);
  material.aOverZ = averages.aOverZ;
  material.meanExcitation = averages.meanExcitation;
  material.meanExcitationPow = averages.meanExcitationPow;
  material.lnIPower = averages.lnIPower;

  material.cache.built = true;
  material.cache.elementCount = material.elementCount;
  material.cache.aOverZ = material.aOverZ;
  material.cache.meanExcitation = material.meanExcitation;
  material.cache.constants = fit::MakeMaterialCache(averages, elements);
}

namespace {

// For a state whose ion or material constants are not current: works them out for this
// call only.
[[gnu::noinline]] void StoppingUncached(const CalcState& state, const Material& mat,
                                        const fit::FitConditions& conditions, float e,
                                        float& range, float& stopping, float& rel) {
  const detail::CallConstants constants(state, mat);
  fit::Evaluate<fit::Want::All>(constants.ion(), constants.material(), conditions, e, range,
                                stopping, rel);
}

}  // namespace

void Stopping(const CalcState& state, float energyPerNucleon, int material, float& range,
              float& stopping, float& rel) {
  if (material < 1 || material > kMaxMaterials) {
    // No such material: nothing to stop the ion.
    range = 0;
    stopping = 0;
    return;
  }
  const Material& mat = state.materials[material];
  const fit::FitConditions conditions{detail::LnOmega(state), state.absorber.unitsMicrometre,
                                   mat.density};
  if (detail::IonConstantsMatch(state) && detail::MaterialCacheMatches(mat)) [[likely]] {
    fit::Evaluate<fit::Want::All>(state.ionConstants.constants, mat.cache.constants, conditions,
                                  energyPerNucleon, range, stopping, rel);
  } else {
    StoppingUncached(state, mat, conditions, energyPerNucleon, range, stopping, rel);
  }
}

}  // namespace ravost
