// Residual energy of the ion behind a layer.
#pragma once

#include <functional>

#include "ravost/calc_state.h"
#include "ravost/speaker.h"

namespace ravost {

// Brent's method (zeroin form) between a and b, which may come in either order; f(a) and
// f(b) must differ in sign (not checked). Iterates are kept in single precision; the
// search ends when the bracket is within 2 eps |b| + tol / 2 (eps = 2^-24) or f(b) == 0,
// and returns that last iterate b. A non-finite end is returned at once.
float FindRoot(float a, float b, const std::function<double(float)>& f, double tol);

// Total kinetic energy (MeV) behind a layer of thickness `t` (current thickness unit)
// of material `m`, for the ion of `state` entering with total energy `e` (MeV);
// 0 when the ion stops in the layer (also for e <= 0 and for m outside 1..5). A layer
// too thin for the bracketing steps leaves `e` unchanged. While it brackets the root it
// sounds 100 Hz on `speaker` (Sound(100) ... NoSound()); the early returns are silent.
float ResidualEnergy(const CalcState& state, float e, float t, int m, Speaker& speaker);

}  // namespace ravost
