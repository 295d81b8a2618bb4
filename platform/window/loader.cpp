// MakeWindowHost: loads the window plugin on first use (see window/plugin.h) and makes
// the host on its table of functions.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/process.h"
#include "window/host.h"
#include "window/plugin.h"

namespace pc {
namespace {

std::vector<std::string> PluginPlaces() {
  std::vector<std::string> places;
  const std::string folder = common::ExecutableFolder();
  if (!folder.empty()) {
    places.push_back(folder + "/" + NT_WINDOW_FILE);
    places.push_back(folder + "/" + NT_PLUGINS_FROM_BIN + "/" + NT_WINDOW_FILE);
    // The window helper of a static program, installed among the helpers.
    places.push_back(folder + "/" + NT_PLUGINS_FROM_HELPERS + "/" + NT_WINDOW_FILE);
  }
#ifdef NT_WINDOW_PLUGIN_BUILT
  places.push_back(NT_WINDOW_PLUGIN_BUILT);
#endif
  return places;
}

}  // namespace

bool WindowInThisProgram(const std::string& /*name*/, char** /*argv*/, std::string& /*error*/) { return true; }

std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string& title, std::string& error) {
  static const nt_window_functions* api = nullptr;
  static std::string loadError;
  if (api == nullptr && loadError.empty()) {
    void* plugin = nullptr;
    std::string tried;
    for (const std::string& place : PluginPlaces()) {
      if (::access(place.c_str(), R_OK) != 0) continue;
      plugin = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (plugin != nullptr) break;
      const char* why = ::dlerror();
      tried += (tried.empty() ? "" : "; ") + place + ": " + (why ? why : "cannot be loaded");
    }
    if (plugin == nullptr) {
      loadError = tried.empty() ? std::string("this build has no window presenter (") + NT_WINDOW_FILE +
                                      " not found; SDL2 may have been missing when it was configured)"
                                : "the window presenter cannot be loaded: " + tried;
    } else {
      auto version = reinterpret_cast<nt_window_version_function>(::dlsym(plugin, NT_WINDOW_VERSION_ENTRY));
      auto table = reinterpret_cast<nt_window_api_function>(::dlsym(plugin, NT_WINDOW_ENTRY));
      const nt_window_functions* found = table ? table() : nullptr;
      if (version == nullptr || std::strcmp(version(), NT_VERSION) != 0) {
        loadError = std::string("the window presenter ") + NT_WINDOW_FILE + " is of another version";
      } else if (found == nullptr || found->version != NT_WINDOW_API_VERSION ||
                 found->size != sizeof(nt_window_functions)) {
        loadError = std::string("the window presenter ") + NT_WINDOW_FILE + " has no entry point of this version";
      } else {
        api = found;
      }
    }
  }
  if (api == nullptr) {
    error = loadError;
    return nullptr;
  }
  return window::MakeHost(*api, title, error);
}

}  // namespace pc
