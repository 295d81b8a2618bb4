// The ion's derived values, ln(omega) and the blank remover used by the labels.
#include <cmath>
#include <string>

#include "ravost/calc_state.h"
#include "ravost/physics/elements.h"

namespace ravost {

void RemoveBlanks(std::string& text) {
  std::erase(text, ' ');
}

void UpdateProjectile(CalcState& state) {
  state.ionName = state.emptyLabel;
  state.zIonSquared = physics::detail::IonZSquared(state.zIon);
  state.zIonTwoThirds = physics::detail::IonZTwoThirds(state.zIon);

  // The mass number goes into a field of three characters, right-aligned; a longer
  // number keeps only its first three characters (A = 1000 gives "100").
  std::string mass = std::to_string(state.aIon);
  if (mass.size() < 3) mass.insert(0, 3 - mass.size(), ' ');
  mass.resize(3);
  state.ionName = physics::ElementSymbol(state.zIon) + "-" + mass;
  RemoveBlanks(state.ionName);

  state.ionConstants.built = true;
  state.ionConstants.zIon = state.zIon;
  state.ionConstants.aIon = state.aIon;
  state.ionConstants.constants = physics::detail::MakeIonConstants(
      state.zIon, state.aIon, state.zIonSquared, state.zIonTwoThirds);
}

void UpdateOmega(CalcState& state) {
  state.omegaConstants.omega = state.omega;
  state.omegaConstants.lnOmega = std::log(static_cast<double>(state.omega));
}

}  // namespace ravost
