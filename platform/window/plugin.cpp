// The entry points of the window plugin: plain C (window/plugin.h).
#include "window/plugin.h"
#include "window/sdl_window.h"

extern "C" __attribute__((visibility("default"))) const nt_window_functions* nt_window_api() {
  return pc::window::SdlWindowApi();
}

extern "C" __attribute__((visibility("default"))) const char* nt_window_version() { return NT_VERSION; }
