// The entry points of the window plugin.
#include "window/plugin.h"

extern "C" __attribute__((visibility("default"))) pc::InteractiveHost* nt_window_make_host(const char* title,
                                                                                          std::string* error) {
  return pc::window::MakeSdlWindowHost(title, *error).release();
}

extern "C" __attribute__((visibility("default"))) const char* nt_window_version() { return NT_VERSION; }
