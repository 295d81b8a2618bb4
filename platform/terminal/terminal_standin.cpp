// Built when ncurses' wide-character library was not found: the terminal presenter
// reports itself missing, and the launcher says so.
#include "platform/presenters.h"

namespace pc {

std::unique_ptr<InteractiveHost> MakeTerminalHost(const std::string&, std::string& error) {
  error = "this build has no terminal presenter (ncursesw was not found; install libncurses-dev and rebuild)";
  return nullptr;
}

}  // namespace pc
