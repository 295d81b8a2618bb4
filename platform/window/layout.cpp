#include "window/layout.h"

#include <algorithm>

namespace pc::window {

Placement PlacePicture(int outW, int outH, int picW, int picH) {
  if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return {};
  Placement p;
  p.scale = std::min(outW / picW, outH / picH);
  if (p.scale >= 1) {
    p.dest.w = picW * p.scale;
    p.dest.h = picH * p.scale;
  } else {
    // Shrink: as wide as the output unless that makes it too tall.
    const long long hAtFullWidth = static_cast<long long>(outW) * picH / picW;
    if (hAtFullWidth <= outH) {
      p.dest.w = outW;
      p.dest.h = static_cast<int>(hAtFullWidth);
    } else {
      p.dest.h = outH;
      p.dest.w = static_cast<int>(static_cast<long long>(outH) * picW / picH);
    }
  }
  p.dest.x = (outW - p.dest.w) / 2;
  p.dest.y = (outH - p.dest.h) / 2;
  return p;
}

int InitialScale(int usableW, int usableH, int picW, int picH) {
  if (usableW <= 0 || usableH <= 0 || picW <= 0 || picH <= 0) return kDefaultScale;
  const int fits = std::min(usableW / picW, usableH / picH);
  return std::clamp(fits, 1, kDefaultScale);
}

}  // namespace pc::window
