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

// Values that depend only on the material, worked out once by PrepareMaterial so that
// the stopping routine does per call only the work that depends on the energy. They are
// a rearrangement of the material's averaged stopping parameters, carried in double
// precision like every intermediate result; nothing outside the physics reads them.
struct MaterialCache {
  bool built = false;
  // The stored parameters the cache was built from; the stopping routine rebuilds a
  // private copy when they no longer match (a record filled without PrepareMaterial).
  // Nothing else is compared: a changed element list needs PrepareMaterial.
  std::int16_t elementCount = 0;
  float aOverZ = 0;
  float meanExcitation = 0;

  // Range fit per set (low, mid, high): b[p] = sum over q of c(q, p) * (ln I)^q, so that
  // the exponent of the fit is the polynomial sum over p of b[p] * (ln T)^p.
  std::array<std::array<double, 4>, 3> fitPolynomial{};
  std::array<double, 3> fitScaleAOverZ{};  // s * (A/Z)eff per set
  double extensionFactor = 0;         // (3.86 Q + 31.8) (A/Z)eff 1e-6
  double extensionSlopeFactor = 0;    // (0.5288 Q + 4.357) (A/Z)eff 0.001
  double betheFactor = 0;             // 0.153574e-3 / (A/Z)eff
  double lnMeanExcitation = 0;        // ln of the stored meanExcitation (eV)
  // Averaged shell correction C/Z as a polynomial in u = 1/eta^2:
  // C/Z = ((shell[2] u + shell[1]) u + shell[0]) u.
  std::array<double, 3> shell{};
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
  MaterialCache cache;              // written by PrepareMaterial
};

struct AbsorberStack {
  OneBased<std::int16_t, kMaxMaterials> order;  // material number at each layer position
  OneBased<float, kMaxMaterials> thickness;     // per material number, current unit
  bool unitsMicrometre = false;                 // false: mg/cm^2, true: micrometres
  std::string unitsLabel = "[ mg/cm^2]";        // "[ mg/cm^2]" or "[  mkm   ]"
  float maxThickness = 1;
};

}  // namespace ravost
