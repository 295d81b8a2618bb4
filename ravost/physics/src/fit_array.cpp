// The range-fit model over an array of energies, several energies at a time: the lane
// kernel of fit_kernel-inl.h on Highway vectors, compiled for each SIMD target and
// chosen at run time for the machine.
#include "fit_array.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fit_array.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "fit_kernel-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ravost::physics::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Vectors worked on side by side per step.
constexpr int kSideBySide = 3;

// Every energy > 0 or == 0 (the ion at rest: zeros), finite; checked by the caller.
void FitArrayTarget(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
                    const double* energies, std::size_t count, double* range, double* stopping,
                    double* rel, std::size_t stride) {
  using D = hn::ScalableTag<double>;
  const D d;
  using L = VectorLanes<D, kSideBySide>;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t block = lanes * kSideBySide;
  // Energies e[0, block) into range/stopping/rel at index 0 (stride 1) or into the
  // interleaved array at `range` (stride 3).
  auto run = [&](const double* e, double* r, double* s, double* rl, std::size_t step) {
    L::V v;
    for (int k = 0; k < kSideBySide; ++k) v.v[k] = hn::LoadU(d, e + k * lanes);
    // Zero energies go through at the scaling energy and come out as 0 (values scale
    // with the energy below it).
    L::V vr, vs, vrel;
    FitLanes<Want::All, L>(ion, mat, cond, v, vr, vs, vrel);
    for (int k = 0; k < kSideBySide; ++k) {
      if (step == 3) {
        hn::StoreInterleaved3(vr.v[k], vs.v[k], vrel.v[k], d, r + 3 * k * lanes);
      } else {
        hn::StoreU(vr.v[k], d, r + k * lanes);
        hn::StoreU(vs.v[k], d, s + k * lanes);
        hn::StoreU(vrel.v[k], d, rl + k * lanes);
      }
    }
  };
  std::size_t i = 0;
  for (; i + block <= count; i += block)
    run(energies + i, range + i * stride, stride == 3 ? nullptr : stopping + i,
        stride == 3 ? nullptr : rel + i, stride);
  if (i < count) {
    // The last energies through a padded copy.
    constexpr std::size_t kMaxBlock = HWY_MAX_BYTES / sizeof(double) * kSideBySide;
    HWY_ALIGN double e[kMaxBlock];
    HWY_ALIGN double out[3 * kMaxBlock] = {};
    const std::size_t rest = std::min(count - i, kMaxBlock);
    std::fill(e, e + kMaxBlock, 1.0);
    for (std::size_t k = 0; k < rest; ++k) e[k] = energies[i + k];
    run(e, out, out + kMaxBlock, out + 2 * kMaxBlock, stride);
    for (std::size_t k = 0; k < rest; ++k) {
      if (stride == 3) {
        for (std::size_t q = 0; q < 3; ++q) range[(i + k) * 3 + q] = out[3 * k + q];
      } else {
        range[i + k] = out[k];
        stopping[i + k] = out[kMaxBlock + k];
        rel[i + k] = out[2 * kMaxBlock + k];
      }
    }
  }
}

}  // namespace ravost::physics::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ravost::physics::detail {

HWY_EXPORT(FitArrayTarget);

void FitArray(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
              std::span<const double> energies, double* range, double* stopping, double* rel,
              std::size_t stride) {
  HWY_DYNAMIC_DISPATCH(FitArrayTarget)(ion, mat, cond, energies.data(), energies.size(), range,
                                       stopping, rel, stride);
}

const char* FitArrayTargetName() {
  // The best target this build has code for among those the machine supports.
  const std::int64_t usable = hwy::SupportedTargets() & (HWY_TARGETS);
  return hwy::TargetName(usable & -usable);
}

}  // namespace ravost::physics::detail
#endif
