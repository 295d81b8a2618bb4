// The range-fit model over an array of energies, vectorised (fit_array.cpp).
#pragma once

#include <cstddef>
#include <span>

#include "ravost/physics/detail/fit_model.h"

namespace ravost::physics::detail {

// R, S and REL for every energy per nucleon of `energies` (each >= 0 and finite): value i
// goes to range[i * stride], stopping[i * stride], rel[i * stride]. With stride 3 the
// three outputs are interleaved from `range` on (an array of {range, stopping, rel}).
void FitArray(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
              std::span<const double> energies, double* range, double* stopping, double* rel,
              std::size_t stride);

// The SIMD target chosen for this machine ("AVX2", "SSE4", ...).
const char* FitArrayTargetName();

}  // namespace ravost::physics::detail
