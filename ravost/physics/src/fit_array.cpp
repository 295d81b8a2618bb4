// The range-fit model over an array of energies, several energies at a time: the lane
// kernel of fit_kernel-inl.h on Highway vectors, compiled for each SIMD target and
// chosen at run time for the machine.
//
// The choice is made here, from the processor's own feature flags, rather than by
// Highway's dispatcher: that one lives in libhwy.so, whose loading alone measures the
// timer's resolution (tens of thousands of clock reads, about 4 ms) in every process
// that links it, the command-line programs' --version included. With the choice here
// only Highway's headers are used and nothing of it is loaded at start-up.
#include "fit_array.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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
namespace {

using FitArrayKernel = void (*)(const IonConstants&, const MaterialCache&, const FitConditions&,
                                const double*, std::size_t, double*, double*, double*,
                                std::size_t);

struct Kernel {
  FitArrayKernel run;
  const char* name;
};

#if HWY_ARCH_X86
// The x86 targets (HWY_SSSE3 ...) whose instructions this processor has and whose
// registers the operating system saves, by the requirements Highway compiles each
// target for: SSSE3; SSE4 adds SSE4.1, SSE4.2, CLMUL and AES; AVX2 adds AVX, AVX2,
// BMI, BMI2, FMA, F16C and LZCNT; AVX3 adds AVX-512 F, VL, DQ and BW.
std::int64_t MachineTargets() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return 0;
  const auto has = [](unsigned reg, int bit) { return ((reg >> bit) & 1u) != 0; };
  const bool ssse3 = has(d, 25) && has(d, 26) && has(c, 0) && has(c, 9);
  const bool sse4 = ssse3 && has(c, 19) && has(c, 20) && has(c, 1) && has(c, 25);
  const bool avx = has(c, 28) && has(c, 12) && has(c, 29);  // AVX, FMA, F16C
  const bool osxsave = has(c, 27);
  unsigned long long xcr0 = 0;
  if (osxsave) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  unsigned b7 = 0;
  if (__get_cpuid_count(7, 0, &a, &b7, &c, &d) == 0) b7 = 0;
  unsigned c81 = 0;
  if (__get_cpuid(0x80000001u, &a, &b, &c81, &d) == 0) c81 = 0;
  const bool ymm = (xcr0 & 0x6) == 0x6;    // SSE and AVX state
  const bool zmm = (xcr0 & 0xE0) == 0xE0;  // opmask and both halves of the ZMM registers
  const bool avx2 = sse4 && avx && ymm && has(b7, 5) && has(b7, 3) && has(b7, 8) && has(c81, 5);
  const bool avx3 = avx2 && zmm && has(b7, 16) && has(b7, 31) && has(b7, 17) && has(b7, 30);
  return (ssse3 ? HWY_SSSE3 : 0) | (sse4 ? HWY_SSE4 : 0) | (avx2 ? HWY_AVX2 : 0) |
         (avx3 ? HWY_AVX3 : 0);
}
#else
std::int64_t MachineTargets() { return 0; }
#endif

// The best target this build has code for among those the machine supports; the
// build's baseline when there is none.
Kernel ChooseKernel() {
  [[maybe_unused]] const std::int64_t usable = MachineTargets() & (HWY_TARGETS);
#if HWY_ARCH_X86
#if (HWY_TARGETS & HWY_AVX3) && HWY_STATIC_TARGET != HWY_AVX3
  if (usable & HWY_AVX3) return {&N_AVX3::FitArrayTarget, "AVX3"};
#endif
#if (HWY_TARGETS & HWY_AVX2) && HWY_STATIC_TARGET != HWY_AVX2
  if (usable & HWY_AVX2) return {&N_AVX2::FitArrayTarget, "AVX2"};
#endif
#if (HWY_TARGETS & HWY_SSE4) && HWY_STATIC_TARGET != HWY_SSE4
  if (usable & HWY_SSE4) return {&N_SSE4::FitArrayTarget, "SSE4"};
#endif
#if (HWY_TARGETS & HWY_SSSE3) && HWY_STATIC_TARGET != HWY_SSSE3
  if (usable & HWY_SSSE3) return {&N_SSSE3::FitArrayTarget, "SSSE3"};
#endif
#endif
  return {&HWY_STATIC_DISPATCH(FitArrayTarget), hwy::TargetName(HWY_STATIC_TARGET)};
}

const Kernel& ChosenKernel() {
  static const Kernel kernel = ChooseKernel();
  return kernel;
}

}  // namespace

void FitArray(const IonConstants& ion, const MaterialCache& mat, const FitConditions& cond,
              std::span<const double> energies, double* range, double* stopping, double* rel,
              std::size_t stride) {
  ChosenKernel().run(ion, mat, cond, energies.data(), energies.size(), range, stopping, rel,
                     stride);
}

const char* FitArrayTargetName() { return ChosenKernel().name; }

}  // namespace ravost::physics::detail
#endif
