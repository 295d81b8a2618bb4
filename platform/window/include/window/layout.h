// Where the picture goes in the window: scaled by a whole factor so that every machine
// pixel is a square block of screen pixels, centred, the rest of the window black.
#pragma once

namespace pc::window {

constexpr int kDefaultScale = 2;

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

struct Placement {
  int scale = 0;  // whole factor; 0 when the output is smaller than the picture
  Rect dest;      // the picture's place in the output
  bool operator==(const Placement&) const = default;
};

// The largest whole factor at which a picW x picH picture fits an outW x outH output,
// centred (an odd leftover pixel goes to the right and bottom bars). An output smaller
// than the picture gets it shrunk to fit with its aspect kept, the only case where
// pixels are not whole blocks; an empty output or picture an empty placement.
Placement PlacePicture(int outW, int outH, int picW, int picH);

// The factor for a new window: kDefaultScale, or the largest that fits the usable
// desktop area when that is smaller (at least 1). An unknown area (0) gives the default.
int InitialScale(int usableW, int usableH, int picW, int picH);

}  // namespace pc::window
