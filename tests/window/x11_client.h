// What the smoke test asks of the X server, kept apart because Xlib's macros (None,
// Bool, Status, True) collide with GoogleTest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "picture.h"

namespace wintest {

class XClient {
 public:
  XClient(const std::string& displayName);  // connection refused: !ok()
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return display_ != nullptr; }
  int errors() const;  // X protocol errors seen so far

  // The viewable top-level window of process `pid` titled `title`, waiting up to `limit`.
  std::optional<unsigned long> FindWindow(pid_t pid, const std::string& title, std::chrono::milliseconds limit);
  // The window's contents as the X server holds them.
  std::optional<Picture> Capture(unsigned long window);
  void Focus(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window);

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace wintest
