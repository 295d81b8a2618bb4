#include <cstdlib>

#include "platform/presenters.h"

namespace pc {

bool DisplayAnnounced() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace pc
