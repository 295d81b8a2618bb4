// The ion's derived values and the blank remover used by the labels.
#include <cmath>
#include <string>

#include "ravost/calc_state.h"
#include "ravost/elements.h"
#include "stopping_core.h"

namespace ravost {

void RemoveBlanks(std::string& text) {
  std::erase(text, ' ');
}

void UpdateProjectile(CalcState& state) {
  state.ionName = state.emptyLabel;
  const std::int32_t z = state.zIon;
  state.zIonSquared = static_cast<float>(z * z);
  state.zIonTwoThirds = static_cast<float>(
      std::exp(static_cast<long double>(2.0L / 3.0L) * std::log(static_cast<long double>(z))));

  // The mass number goes into a field of three characters, right-aligned; a longer
  // number keeps only its first three characters (A = 1000 gives "100").
  std::string mass = std::to_string(state.aIon);
  if (mass.size() < 3) mass.insert(0, 3 - mass.size(), ' ');
  mass.resize(3);
  state.ionName = ElementSymbol(state.zIon) + "-" + mass;
  RemoveBlanks(state.ionName);

  state.ionConstants = detail::MakeIonConstants(state.zIon, state.aIon, state.zIonSquared,
                                                state.zIonTwoThirds);
}

}  // namespace ravost
