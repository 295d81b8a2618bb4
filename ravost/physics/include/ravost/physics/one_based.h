// A fixed array indexed from 1, as the element tables and the interactive program's
// records number their entries.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace ravost::physics {

// A fixed array whose valid indices are 1..N.
template <class T, int N>
struct OneBased {
  std::array<T, N> items{};

  T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return items[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return items[static_cast<std::size_t>(i - 1)];
  }
  static constexpr int size() { return N; }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

}  // namespace ravost::physics
