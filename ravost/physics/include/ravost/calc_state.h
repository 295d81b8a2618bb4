// The one calculation state of ravost, shared by every part of the program.
#pragma once

#include <cstdint>
#include <string>

#include "ravost/records.h"

namespace ravost {

// Geometry of the graphics screen, measured once when it starts.
struct ScreenState {
  std::int16_t maxX = 0;        // GetMaxX
  std::int16_t maxY = 0;        // GetMaxY
  std::int16_t charWidth = 0;   // TextWidth("W")
  std::int16_t charHeight = 0;  // TextHeight("H")
};

struct CalcState {
  std::int16_t zIon = 2;
  std::int16_t aIon = 4;
  float zIonSquared = 4;
  float zIonTwoThirds = 1.587401f;  // 2^(2/3)
  std::string ionName = "He-4";
  float eInput = 50;   // MeV, total kinetic energy
  float omega = 250;   // eV
  std::int16_t materialCount = 0;
  std::int16_t materialIndex = 0;
  std::string emptyLabel;
  std::int16_t menuIndex = 0;
  std::uint8_t lastKey = 0;
  ScreenState screen;

  OneBased<Material, kMaxMaterials> materials;
  AbsorberStack absorber;
};

// Recomputes zIonSquared, zIonTwoThirds and ionName from zIon and aIon.
void UpdateProjectile(CalcState& state);

// Removes every blank (character 32) from `text`.
void RemoveBlanks(std::string& text);

}  // namespace ravost
