// The material and absorber records of ravost: plain data, indexed from 1 as the
// program's dialogs and panels number materials, elements and layer positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ravost/physics/detail/fit_model.h"
#include "ravost/physics/one_based.h"

namespace ravost {

using physics::OneBased;

constexpr int kMaxMaterials = 5;
constexpr int kMaxElements = 5;
constexpr std::size_t kLabelLength = 33;  // labels and the ion name

// One element of a material: proportion, Z and A as typed, then its mass fraction and
// I-value as the physics fills them.
using ElementEntry = physics::detail::FitElement;

// The material's constants for the stopping routine, worked out by PrepareMaterial and
// tagged with the stored parameters they were built from: the stopping routine builds a
// private copy when they no longer match (a record filled without PrepareMaterial).
// Nothing else is compared: a changed element list needs PrepareMaterial.
struct MaterialCache {
  bool built = false;
  std::int16_t elementCount = 0;
  float aOverZ = 0;
  float meanExcitation = 0;
  physics::detail::MaterialCache constants;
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
