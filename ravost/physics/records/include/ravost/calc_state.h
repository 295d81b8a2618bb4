// The one calculation state of ravost, shared by every part of the program.
#pragma once

#include <cstdint>
#include <string>

#include "ravost/physics/detail/fit_model.h"
#include "ravost/records.h"

namespace ravost {

// Geometry of the graphics screen, measured once when it starts.
struct ScreenState {
  std::int16_t maxX = 0;        // GetMaxX
  std::int16_t maxY = 0;        // GetMaxY
  std::int16_t charWidth = 0;   // TextWidth("W")
  std::int16_t charHeight = 0;  // TextHeight("H")
};

// Values that depend only on the ion, worked out by UpdateProjectile so that the
// stopping routine does not repeat them per call. They are tagged with the charge and
// mass numbers they were computed from; the stopping routine works them out afresh for
// a call whose ion does not match (an ion set without UpdateProjectile).
struct IonConstants {
  bool built = false;
  std::int16_t zIon = 0;
  std::int16_t aIon = 0;
  physics::detail::IonConstants constants;
};

// ln(omega), worked out by UpdateOmega and tagged with the omega it belongs to; a call
// with another omega works the logarithm out afresh.
struct OmegaConstants {
  float omega = 0;      // eV; 0 until UpdateOmega has run
  double lnOmega = 0;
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

  IonConstants ionConstants;      // written by UpdateProjectile
  OmegaConstants omegaConstants;  // written by UpdateOmega
};

// Recomputes zIonSquared, zIonTwoThirds, ionName (and ionConstants) from zIon and aIon.
// Every change of zIon or aIon is to be followed by a call.
void UpdateProjectile(CalcState& state);

// Works out ln(omega) for the stopping routine. Every change of omega is to be followed
// by a call (a forgotten call costs only time).
void UpdateOmega(CalcState& state);

// Removes every blank (character 32) from `text`.
void RemoveBlanks(std::string& text);

}  // namespace ravost
