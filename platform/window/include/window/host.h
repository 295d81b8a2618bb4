// The window host of the program (host.cpp) on a window plugin's table of functions.
#pragma once

#include <memory>
#include <string>

#include "platform/presenters.h"
#include "window/plugin.h"

namespace pc::window {

// Opens a window with `api` and the host that drives a machine with it; null with the
// reason in `error`. `api` outlives the host (the plugin stays loaded).
std::unique_ptr<InteractiveHost> MakeHost(const nt_window_functions& api, const std::string& title,
                                          std::string& error);

}  // namespace pc::window
