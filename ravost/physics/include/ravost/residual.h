// Residual energy of the ion behind a layer.
#pragma once

#include <functional>

#include "ravost/calc_state.h"
#include "ravost/speaker.h"

namespace ravost {

// Brent's method (zeroin form) on [a, b]; f(a) and f(b) must differ in sign.
float FindRoot(float a, float b, const std::function<double(float)>& f, double tol);

// Total kinetic energy (MeV) behind a layer of thickness `t` (current thickness unit)
// of material `m`, for the ion of `state` entering with total energy `e` (MeV);
// 0 when the ion stops in the layer.
float ResidualEnergy(const CalcState& state, float e, float t, int m, Speaker& speaker);

}  // namespace ravost
