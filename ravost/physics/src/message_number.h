// A number as the library's error messages write it: six significant digits.
#pragma once

#include <cstdio>
#include <string>

namespace ravost::physics::detail {

inline std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace ravost::physics::detail
