#include <cstdlib>

#include "platform/presenters.h"

namespace pc {

std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string&, std::string& error) {
  error = "the window presenter is not built";
  return nullptr;
}

bool DisplayAnnounced() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace pc
