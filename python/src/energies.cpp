// Energy arguments.
#include "energies.h"

#include <string>

namespace ravost::python {

Energies ReadEnergies(py::handle energy, EnergyKind, int, const char* what) {
  Energies out;
  if (py::isinstance<py::str>(energy) || py::isinstance<py::bytes>(energy))
    throw py::type_error(std::string(what) + " must be a number or an array of numbers");
  if (IsScalar(energy)) {
    out.scalar = true;
    out.value = energy.cast<double>();
    return out;
  }
  out.scalar = false;
  out.array = Doubles::ensure(energy);
  if (!out.array) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be a number or an array of numbers");
  }
  return out;
}

py::object Shaped(const Energies& energies, Doubles values) {
  if (energies.scalar) return py::float_(values.data()[0]);
  return values;
}

}  // namespace ravost::python
