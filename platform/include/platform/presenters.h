// The interactive hosts. Each lives in a library of its own; a build without its
// dependency (ncurses, SDL2) gets a stand-in that reports it missing.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace pc {

// A host that shows the screen to a person. Created before the machine, destroyed
// after it; the destructor gives the terminal or the window back.
class InteractiveHost : public Host {
 public:
  // Called once the program has returned, before the host is destroyed.
  virtual void Finish(Machine& /*m*/) {}
};

// The terminal presenter (ncurses). nullptr with a reason in `error` when standard
// input and output are not a terminal or it was built without ncurses.
std::unique_ptr<InteractiveHost> MakeTerminalHost(const std::string& title, std::string& error);

// The window presenter (SDL2). nullptr with a reason in `error` when no display can
// be opened or it was built without SDL2.
std::unique_ptr<InteractiveHost> MakeWindowHost(const std::string& title, std::string& error);

// Whether the window is opened by this program. A fully static program cannot load
// the window plugin (it would bring a second C library into the process), so a window
// is shown by a helper program, NAME-window, the same program linked dynamically: this
// runs it in the place of the running one with the same arguments (execv), looking
// for it only beside the executable and in the helpers' folder relative to it, and
// returns only when it cannot be run, false with the reason in `error`. In a program
// that loads the plugin itself it returns true at once.
bool WindowInThisProgram(const std::string& name, char** argv, std::string& error);

// True when a display is announced (DISPLAY or WAYLAND_DISPLAY set); the launcher then
// tries the window first.
bool DisplayAnnounced();

}  // namespace pc
