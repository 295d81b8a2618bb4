// Stand-in for builds without SDL2: the launcher then falls back to the terminal, and
// --window says why it cannot open a window.
#include "platform/presenters.h"

namespace pc {

std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string&, std::string& error) {
  error = "this build has no window presenter (SDL2 was not found when it was configured)";
  return nullptr;
}

}  // namespace pc
