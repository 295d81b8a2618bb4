// Conversions of Python arguments into the library's values.
#include "args.h"

#include <cstdio>

#include "ravost/matter/material_text.h"
#include "ravost/matter/units.h"
#include "ravost/physics/error.h"

namespace ravost::python {

phys::Conditions MakeConditions(py::handle omega, const std::string& model) {
  double ev = 0;
  if (py::isinstance<py::str>(omega)) {
    const matter::Energy e = matter::ParseEnergy(omega.cast<std::string>());
    if (e.perNucleon) throw ravost::Error("omega is an electron energy, not one per nucleon");
    ev = e.value * 1e6;
  } else if (IsScalar(omega)) {
    ev = omega.cast<double>();
  } else {
    throw py::type_error("omega must be a number (eV) or a text such as \"250 eV\"");
  }
  return phys::Conditions(ev, phys::ParseModel(model));
}

double ReadThickness(py::handle thickness, const phys::Material& material, const char* what) {
  if (py::isinstance<py::str>(thickness))
    return matter::ArealThickness(matter::ParseThickness(thickness.cast<std::string>()), material);
  if (IsScalar(thickness)) return thickness.cast<double>();
  throw py::type_error(std::string(what) +
                       " must be a number (mg/cm2) or a text with its unit such as \"2 um\"");
}

double MgCm2PerUnit(const std::string& unit, const phys::Material& material) {
  if (unit == "mg/cm2") return 1.0;
  return matter::ArealThickness(matter::ParseThickness("1 " + unit), material);
}

phys::Material ToMaterial(py::handle item) {
  if (py::isinstance<phys::Material>(item)) return item.cast<phys::Material>();
  if (py::isinstance<py::str>(item)) return matter::ParseMaterial(item.cast<std::string>());
  throw py::type_error("a material must be a Material or a text such as \"mylar\" or \"H2O\"");
}

phys::Layer ToLayer(py::handle item) {
  if (py::isinstance<phys::Layer>(item)) return item.cast<phys::Layer>();
  if (py::isinstance<py::str>(item)) return matter::ParseLayer(item.cast<std::string>());
  if (py::isinstance<py::tuple>(item) && py::len(item) == 2) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    const phys::Material material = ToMaterial(pair[0]);
    return phys::Layer{material, ReadThickness(pair[1], material, "thickness")};
  }
  throw py::type_error("a layer must be a Layer, a text such as \"Si 300um\" or a pair "
                       "(material, thickness)");
}

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::size_t LayerIndex(long index, std::size_t count) {
  const long n = static_cast<long>(count);
  const long i = index < 0 ? index + n : index;
  if (i < 0 || i >= n)
    throw ravost::Error("layer index " + std::to_string(index) + " is outside the stack of " +
                        std::to_string(count) + " layers (0.." + std::to_string(n - 1) +
                        ", or negative from the end)");
  return static_cast<std::size_t>(i);
}

}  // namespace ravost::python

namespace pybind11::detail {

using ravost::python::IonArg;
using ravost::python::LayersArg;
using ravost::python::MaterialArg;
namespace phys = ravost::physics;

bool type_caster<IonArg>::load(handle src, bool) {
  if (isinstance<phys::Ion>(src)) {
    value.ion = std::make_shared<const phys::Ion>(src.cast<phys::Ion>());
    return true;
  }
  if (isinstance<str>(src)) {
    // A name the library cannot read raises its ValueError here.
    value.ion = std::make_shared<const phys::Ion>(phys::Ion::Parse(src.cast<std::string>()));
    return true;
  }
  return false;
}

bool type_caster<MaterialArg>::load(handle src, bool) {
  if (!isinstance<phys::Material>(src) && !isinstance<str>(src)) return false;
  // A text the matter layer cannot read raises its ValueError here.
  value.material = std::make_shared<const phys::Material>(ravost::python::ToMaterial(src));
  return true;
}

bool type_caster<LayersArg>::load(handle src, bool) {
  if (isinstance<str>(src) || !isinstance<sequence>(src)) return false;
  value.layers.clear();
  for (handle item : reinterpret_borrow<sequence>(src)) value.layers.push_back(ravost::python::ToLayer(item));
  return true;
}

}  // namespace pybind11::detail
