// MakeWindowHost: loads the window plugin on first use (see window/plugin.h).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "window/plugin.h"

namespace pc {
namespace {

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::vector<std::string> PluginPlaces() {
  std::vector<std::string> places;
  const std::string folder = ExecutableFolder();
  if (!folder.empty()) {
    places.push_back(folder + "/" + window::kPluginFile);
    places.push_back(folder + "/../lib/nuclear-tools/" + window::kPluginFile);
  }
#ifdef NT_WINDOW_PLUGIN_BUILT
  places.push_back(NT_WINDOW_PLUGIN_BUILT);
#endif
  return places;
}

}  // namespace

std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string& title, std::string& error) {
  static void* plugin = nullptr;
  static std::string loadError;
  if (plugin == nullptr && loadError.empty()) {
    std::string tried;
    for (const std::string& place : PluginPlaces()) {
      if (::access(place.c_str(), R_OK) != 0) continue;
      plugin = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (plugin != nullptr) break;
      const char* why = ::dlerror();
      tried += (tried.empty() ? "" : "; ") + place + ": " + (why ? why : "cannot be loaded");
    }
    if (plugin == nullptr) {
      loadError = tried.empty() ? std::string("this build has no window presenter (") + window::kPluginFile +
                                      " not found; SDL2 may have been missing when it was configured)"
                                : "the window presenter cannot be loaded: " + tried;
    } else {
      auto version = reinterpret_cast<window::VersionFunction>(::dlsym(plugin, window::kVersionName));
      if (version == nullptr || std::strcmp(version(), NT_VERSION) != 0) {
        loadError = std::string("the window presenter ") + window::kPluginFile + " is of another version";
        plugin = nullptr;
      }
    }
  }
  if (plugin == nullptr) {
    error = loadError;
    return nullptr;
  }
  auto make = reinterpret_cast<window::EntryFunction>(::dlsym(plugin, window::kEntryName));
  if (make == nullptr) {
    error = std::string("the window presenter ") + window::kPluginFile + " has no entry point";
    return nullptr;
  }
  return std::unique_ptr<InteractiveHost>(make(title.c_str(), &error));
}

}  // namespace pc
