// The beam's spread in the Python module: its options as keyword arguments and the
// quantities behind each layer as numpy arrays (physics/straggling.h; an addition to
// the stopping model's mean values, docs/straggling.md).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "args.h"
#include "energies.h"

namespace ravost::python {

// SpreadOptions from the keyword arguments: charge (None, fully stripped, or 1..Z),
// straggling ("ls" or "bohr"), sigma_e (the incident beam's 1 sigma: MeV, or a text with
// its unit) and sigma_theta (mrad). Bad values raise ValueError naming them.
phys::SpreadOptions ReadSpreadOptions(const phys::Ion& ion, py::handle charge, const std::string& straggling,
                                      py::handle sigmaEnergy, py::handle sigmaThetaMrad);

// The per-layer quantities, each an array: its name in Python and its docstring (with
// its unit). The model's mean energies first, then the spread and the beam.
struct SpreadColumn {
  const char* name;
  const char* doc;
};
inline constexpr std::size_t kSpreadColumns = 17;
extern const std::array<SpreadColumn, kSpreadColumns> kSpreadColumnNames;

// The traverse with the spread at one incident energy: the model's traverse and, beside
// it, one array per column with an entry per layer reached.
struct BeamRecord {
  phys::Traversal mean;
  phys::BeamState incident;
  std::optional<double> time;  // ns through the stack (to the stop), none without densities
  std::string straggling;      // the theory's name
  std::array<py::object, kSpreadColumns> columns;
};
BeamRecord MakeBeamRecord(const phys::BeamTraversal& traversal, const phys::SpreadOptions& options);

// The same over many incident energies: each column an array of shape
// energies.shape + (layers,), NaN behind the layer where the ion stops.
struct BeamArrays {
  py::object energy;  // the incident energies, MeV
  std::array<py::object, kSpreadColumns> columns;
};
BeamArrays MakeBeamArrays(const phys::BeamStack& stack, const Energies& energies);

// Binds BeamState, BeamTraversal, BeamSpread and ravost.beam.
void BindSpread(py::module_& m);

}  // namespace ravost::python
