// Energy arguments: one number or an array of them, each in the unit the function names.
#pragma once

#include "args.h"

namespace ravost::python {

// The unit a plain number stands for, and the unit the computation wants.
enum class EnergyKind {
  PerNucleon,  // MeV/u
  Total,       // MeV
};

// Energies as given: one value, or an array of the caller's shape, in `kind`.
struct Energies {
  bool scalar = true;
  double value = 0;
  Doubles array;

  std::size_t size() const { return scalar ? 1 : static_cast<std::size_t>(array.size()); }
  const double* data() const { return scalar ? &value : array.data(); }
};

// Reads `energy` for an ion of mass number `massNumber`, in `kind`: a number (already in
// `kind`), an array of numbers, a text with its unit ("600 MeV", "10 MeV/u") or a list of
// such texts, converted by the matter layer; `what` names the argument in messages.
Energies ReadEnergies(py::handle energy, EnergyKind kind, int massNumber, const char* what);
// One energy only: a number in `kind` or a text with its unit.
double ReadEnergy(py::handle energy, EnergyKind kind, int massNumber, const char* what);

// A result shaped like the energies: a float for one value, else an array.
py::object Shaped(const Energies& energies, Doubles values);

}  // namespace ravost::python
