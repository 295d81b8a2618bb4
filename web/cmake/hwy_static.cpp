// The one symbol of Highway's run-time library the physics library uses, for a build
// with a single compile-time target (WebAssembly): the machine supports that target.
#include <hwy/targets.h>

namespace hwy {

HWY_DLLEXPORT int64_t SupportedTargets() { return HWY_STATIC_TARGET; }

}  // namespace hwy
