// The window presenter as a plugin: SDL2 and the libraries it pulls in are loaded only
// when a window is opened, so that a headless or terminal run starts without them.
//
// The plugin (nt-window.so) exports one function, kEntryName, of type EntryFunction;
// the program finds it beside its executable, in ../lib/nuclear-tools/ from there, or
// in the build tree it was built in.
#pragma once

#include <memory>
#include <string>

#include "platform/presenters.h"

namespace pc::window {

// The SDL2 window host itself (in the plugin, and in the window tests).
std::unique_ptr<InteractiveHost> MakeSdlWindowHost(const std::string& title, std::string& error);

constexpr const char* kPluginFile = "nt-window.so";
constexpr const char* kEntryName = "nt_window_make_host";
constexpr const char* kVersionName = "nt_window_version";

// Makes the host; null with the reason in `*error`. The host is deleted by the caller
// with `delete` (the plugin stays loaded for the rest of the run).
using EntryFunction = InteractiveHost* (*)(const char* title, std::string* error);
using VersionFunction = const char* (*)();

}  // namespace pc::window
