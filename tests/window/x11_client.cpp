#include "x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace wintest {
namespace {

int gErrors = 0;
int CountError(Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

Display* D(void* p) { return static_cast<Display*>(p); }

std::string WindowName(Display* d, Window w) {
  XTextProperty prop{};
  std::string name;
  if (XGetWMName(d, w, &prop) && prop.value) {
    name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  return name;
}

std::optional<long> WindowPid(Display* d, Window w) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 1 && format == 32) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

unsigned char Channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  if (!mask) return 0;
  return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask);
}

}  // namespace

XClient::XClient(const std::string& displayName) {
  XSetErrorHandler(&CountError);
  display_ = XOpenDisplay(displayName.c_str());
}

XClient::~XClient() {
  if (display_) XCloseDisplay(D(display_));
}

int XClient::errors() const { return gErrors; }

std::optional<unsigned long> XClient::FindWindow(pid_t pid, const std::string& title,
                                                 std::chrono::milliseconds limit) {
  Display* d = D(display_);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    std::optional<unsigned long> found;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (WindowName(d, children[i]) == title && WindowPid(d, children[i]) == pid) found = children[i];
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::optional<Picture> XClient::Capture(unsigned long window) {
  Display* d = D(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
  XImage* img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  Picture p;
  p.w = a.width;
  p.h = a.height;
  p.rgb.resize(static_cast<std::size_t>(p.w) * p.h * 3);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      unsigned char* out = &p.rgb[(static_cast<std::size_t>(y) * p.w + x) * 3];
      out[0] = Channel(px, img->red_mask);
      out[1] = Channel(px, img->green_mask);
      out[2] = Channel(px, img->blue_mask);
    }
  }
  XDestroyImage(img);
  return p;
}

void XClient::Focus(unsigned long window) {
  XSetInputFocus(D(display_), window, RevertToParent, CurrentTime);
  XSync(D(display_), False);
}

void XClient::RequestClose(unsigned long window) {
  Display* d = D(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
}

}  // namespace wintest
