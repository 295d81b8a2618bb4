// The ion, material and omega constants of one call of the program's stopping routine:
// the stored ones when they are current, otherwise private copies worked out from the
// stored fields. Floats are compared bit by bit, so a NaN always counts as changed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ravost/calc_state.h"

namespace ravost::detail {

namespace fit = physics::detail;

inline std::uint32_t Bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);  // std::bit_cast, which not every library we build with has
  return bits;
}

inline bool IonConstantsMatch(const CalcState& state) {
  const IonConstants& c = state.ionConstants;
  return c.built && c.zIon == state.zIon && c.aIon == state.aIon;
}

inline bool MaterialCacheMatches(const Material& m) {
  const MaterialCache& c = m.cache;
  const std::uint32_t diff = (Bits(c.aOverZ) ^ Bits(m.aOverZ)) |
                             (Bits(c.meanExcitation) ^ Bits(m.meanExcitation));
  return c.built && c.elementCount == m.elementCount && diff == 0;
}

// The element entries in use: elementCount clipped to the table.
inline std::span<const ElementEntry> ElementsInUse(const Material& m) {
  const int n = m.elementCount < 0 ? 0 : (m.elementCount > kMaxElements ? kMaxElements
                                                                         : m.elementCount);
  return {m.elements.items.data(), static_cast<std::size_t>(n)};
}

// The material's constants from its stored averaged parameters.
inline fit::MaterialCache MaterialConstantsFromRecord(const Material& m) {
  fit::FitAverages averages;
  averages.aOverZ = m.aOverZ;
  averages.meanExcitation = m.meanExcitation;
  averages.meanExcitationPow = m.meanExcitationPow;
  averages.lnIPower = m.lnIPower;
  return fit::MakeMaterialCache(averages, ElementsInUse(m));
}

inline double LnOmega(const CalcState& state) {
  if (Bits(state.omegaConstants.omega) == Bits(state.omega)) return state.omegaConstants.lnOmega;
  return std::log(static_cast<double>(state.omega));
}

class CallConstants {
 public:
  CallConstants(const CalcState& state, const Material& material) {
    if (IonConstantsMatch(state)) {
      ion_ = &state.ionConstants.constants;
    } else {
      ion_ = &ionLocal_.emplace(
          fit::MakeIonConstants(state.zIon, state.aIon, state.zIonSquared, state.zIonTwoThirds));
    }
    if (MaterialCacheMatches(material)) {
      material_ = &material.cache.constants;
    } else {
      material_ = &materialLocal_.emplace(MaterialConstantsFromRecord(material));
    }
  }
  CallConstants(const CallConstants&) = delete;
  CallConstants& operator=(const CallConstants&) = delete;

  const fit::IonConstants& ion() const { return *ion_; }
  const fit::MaterialCache& material() const { return *material_; }

 private:
  std::optional<fit::IonConstants> ionLocal_;
  std::optional<fit::MaterialCache> materialLocal_;
  const fit::IonConstants* ion_ = nullptr;
  const fit::MaterialCache* material_ = nullptr;
};

}  // namespace ravost::detail
