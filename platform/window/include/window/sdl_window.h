// The SDL window's table of functions (window.cpp), which the plugin exports
// (plugin.cpp) and the window tests may call directly.
#pragma once

#include "window/plugin.h"

namespace pc::window {

const nt_window_functions* SdlWindowApi();

}  // namespace pc::window
