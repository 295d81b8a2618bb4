// A setup of the interactive program: the ion, its energy, omega, the thickness unit,
// the materials with their thicknesses and densities, and the layer order. Kept in a
// JSON file: written with F2 and at every exit (for --resume), read by --setup.
//
//   {
//     "ion": "He-4",                        or {"z": 2, "a": 4}
//     "energy": "50 MeV",                   total or per nucleon ("12.5 MeV/u"); a number: MeV
//     "omega": "250 eV",                    a number: eV
//     "units": "mg/cm2",                    or "um": the unit thicknesses are shown in
//     "layers": [                           materials 1..5, in order
//       "H2O 1g/cm3 100mg/cm2",             a layer as `ravost stack --layer` takes it
//       {"material": "N2 gas", "thickness": "2 cm"},
//       {"elements": [[1, 13, 26.98]], "state": "solid", "density": 2.7, "thickness": 300}
//     ],
//     "order": [1, 2, 3]                    material per layer position, 0 empty; default 1..N
//   }
//
// Every field may be left out (the program's start values). Plain numbers of thickness
// are in "units", of density g/cm^3. A material without a density of its own (a formula,
// a list of elements) has the 1.31 g/cm^3 of the definition dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ravost/calc_state.h"

namespace ravost {

struct SetupMaterial {
  std::int16_t elementCount = 0;
  OneBased<ElementEntry, kMaxElements> elements;  // proportion, z, a of 1..elementCount
  bool gaseous = false;
  float density = 0;  // g/cm^3
  bool operator==(const SetupMaterial& o) const;
};

struct Setup {
  std::int16_t zIon = 2;
  std::int16_t aIon = 4;
  float eInput = 50;  // MeV, total
  float omega = 250;  // eV
  bool unitsMicrometre = false;
  std::int16_t materialCount = 0;
  OneBased<SetupMaterial, kMaxMaterials> materials;
  OneBased<float, kMaxMaterials> thickness{};       // per material, in the unit shown
  OneBased<std::int16_t, kMaxMaterials> order{};    // material per layer position
  bool operator==(const Setup& o) const;
};

// A setup that cannot be read: the message names the field and the problem.
class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The setup in `json`. Throws SetupError.
Setup ParseSetup(std::string_view json);
// The setup in the file `path`; the message of a SetupError begins with the path.
Setup ReadSetupFile(const std::string& path);

// What `state` holds of a setup.
Setup SetupOf(const CalcState& state);
// Puts `setup` into `state`: the ion with its derived values, energy, omega, the unit
// with its label, the materials with their labels prepared for the stopping code, the
// thicknesses and the order (positions beyond the material count k, as the main screen
// starts them).
void ApplySetup(const Setup& setup, CalcState& state);

// The setup as JSON text in the form above, ended by a line end.
std::string SetupJson(const Setup& setup);

// Where the setup in force is kept between runs: $XDG_STATE_HOME/ravost/last.json, else
// ~/.local/state/ravost/last.json; empty when neither variable is set.
std::string LastSetupPath();
// Writes `setup` to LastSetupPath(), making its folders; the setup kept there before
// stays beside it as previous.json. When the file holds this setup already, nothing is
// written (and previous.json keeps the one before). False with a reason.
bool SaveLastSetup(const Setup& setup, std::string& error);

}  // namespace ravost
