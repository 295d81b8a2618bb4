// An RGB picture as the window tests compare them.
#pragma once

#include <cstddef>
#include <vector>

namespace wintest {

struct Picture {
  int w = 0;
  int h = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, row-major
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; }
};

}  // namespace wintest
