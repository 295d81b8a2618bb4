// The material and absorber records of ravost: plain data, indexed from 1 as the
// program's dialogs and panels number materials, elements and layer positions.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

namespace ravost {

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

constexpr int kMaxMaterials = 5;
constexpr int kMaxElements = 5;
constexpr std::size_t kLabelLength = 33;  // labels and the ion name

struct ElementEntry {
  float proportion = 0;        // relative number of atoms, as typed
  std::int16_t z = 0;          // atomic number
  float a = 0;                 // mass number (atomic mass in u)
  float massFraction = 0;      // proportion * a / sum(proportion * a)
  float excitationEnergy = 0;  // eV, in the material's state
};

struct Material {
  std::int16_t elementCount = 0;
  OneBased<ElementEntry, kMaxElements> elements;
  std::uint8_t solid = 0;  // 1 solid, 0 gaseous
  std::string label;       // at most kLabelLength characters, no blank
  float density = 0;       // g/cm^3
  float aOverZ = 0;             // (A/Z)eff
  float meanExcitation = 0;     // eV
  float meanExcitationPow = 0;  // meanExcitation^0.625
  std::array<float, 4> lnIPower{};  // (ln I)^q, q = 0..3
};

struct AbsorberStack {
  OneBased<std::int16_t, kMaxMaterials> order;  // material number at each layer position
  OneBased<float, kMaxMaterials> thickness;     // per material number, current unit
  bool unitsMicrometre = false;                 // false: mg/cm^2, true: micrometres
  std::string unitsLabel = "[ mg/cm^2]";        // "[ mg/cm^2]" or "[  mkm   ]"
  float maxThickness = 1;
};

}  // namespace ravost
