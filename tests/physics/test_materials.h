// Materials and ions shared by the physics tests.
#pragma once

#include <initializer_list>

#include "ravost/calc_state.h"
#include "ravost/stopping.h"

namespace ravost::testing {

struct ElementLine {
  float proportion;
  int z;
  float a;
};

// Fills material m of `state` as the definition dialog does and prepares it.
inline void DefineMaterial(CalcState& state, int m, std::initializer_list<ElementLine> lines,
                           bool gaseous = false, float density = 1.0f) {
  Material& mat = state.materials[m];
  mat.elementCount = static_cast<std::int16_t>(lines.size());
  int k = 1;
  for (const ElementLine& line : lines) {
    ElementEntry& el = mat.elements[k++];
    el.proportion = line.proportion;
    el.z = static_cast<std::int16_t>(line.z);
    el.a = line.a;
  }
  mat.solid = gaseous ? 0 : 1;
  mat.density = density;
  PrepareMaterial(mat, gaseous);
}

// Water as two hydrogen atoms and one oxygen atom, solid, density 1.
inline void DefineWater(CalcState& state, int m, float density = 1.0f) {
  DefineMaterial(state, m, {{2, 1, 1.008f}, {1, 8, 16}}, false, density);
}

inline void SetIon(CalcState& state, int z, int a) {
  state.zIon = static_cast<std::int16_t>(z);
  state.aIon = static_cast<std::int16_t>(a);
  UpdateProjectile(state);
}

struct Result {
  float range = 0;
  float stopping = 0;
  float rel = 0;
};

inline Result StoppingAt(const CalcState& state, float energyPerNucleon, int m) {
  Result r;
  Stopping(state, energyPerNucleon, m, r.range, r.stopping, r.rel);
  return r;
}

}  // namespace ravost::testing
