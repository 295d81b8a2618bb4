#include "platform/presenters.h"

namespace pc {

std::unique_ptr<InteractiveHost> MakeTerminalHost(const std::string&, std::string& error) {
  error = "the terminal presenter is not built";
  return nullptr;
}

}  // namespace pc
