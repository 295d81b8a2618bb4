// Energy arguments.
#include "energies.h"

#include <string>

#include "ravost/matter/units.h"

namespace ravost::python {

namespace {

double FromText(const std::string& text, EnergyKind kind, int massNumber) {
  const matter::Energy e = matter::ParseEnergy(text);
  return kind == EnergyKind::PerNucleon ? matter::EnergyPerNucleon(e, massNumber)
                                        : matter::TotalEnergy(e, massNumber);
}

[[noreturn]] void BadType(const char* what) {
  throw py::type_error(std::string(what) +
                       " must be a number, an array of numbers, or a text with its unit such as "
                       "\"600 MeV\" or \"10 MeV/u\" (or a list of such texts)");
}

bool TextList(py::handle value) {
  if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value)) return false;
  const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
  if (py::len(items) == 0) return false;
  for (py::handle item : items)
    if (!py::isinstance<py::str>(item)) return false;
  return true;
}

}  // namespace

Energies ReadEnergies(py::handle energy, EnergyKind kind, int massNumber, const char* what) {
  Energies out;
  if (py::isinstance<py::bytes>(energy)) BadType(what);
  if (py::isinstance<py::str>(energy)) {
    out.value = FromText(energy.cast<std::string>(), kind, massNumber);
    return out;
  }
  if (IsScalar(energy)) {
    out.value = energy.cast<double>();
    return out;
  }
  out.scalar = false;
  if (TextList(energy)) {
    const py::sequence items = py::reinterpret_borrow<py::sequence>(energy);
    out.array = Doubles(static_cast<py::ssize_t>(py::len(items)));
    double* o = out.array.mutable_data();
    for (py::handle item : items) *o++ = FromText(item.cast<std::string>(), kind, massNumber);
    return out;
  }
  out.array = Doubles::ensure(energy);
  if (!out.array) {
    PyErr_Clear();
    BadType(what);
  }
  return out;
}

double ReadEnergy(py::handle energy, EnergyKind kind, int massNumber, const char* what) {
  const Energies e = ReadEnergies(energy, kind, massNumber, what);
  if (!e.scalar) throw py::type_error(std::string(what) + " must be one energy, not an array");
  return e.value;
}

py::object Shaped(const Energies& energies, Doubles values) {
  if (energies.scalar) return py::float_(values.data()[0]);
  return values;
}

}  // namespace ravost::python
