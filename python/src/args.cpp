// Conversions of Python arguments into the library's values.
#include "args.h"

#include "ravost/physics/error.h"

namespace ravost::python {

phys::Conditions MakeConditions(py::handle omega, const std::string& model) {
  if (!IsScalar(omega)) throw py::type_error("omega must be a number (eV)");
  return phys::Conditions(omega.cast<double>(), phys::ParseModel(model));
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
  if (isinstance<phys::Material>(src)) {
    value.material = std::make_shared<const phys::Material>(src.cast<phys::Material>());
    return true;
  }
  return false;
}

bool type_caster<LayersArg>::load(handle src, bool) {
  if (isinstance<str>(src) || !isinstance<sequence>(src)) return false;
  value.layers.clear();
  for (handle item : reinterpret_borrow<sequence>(src)) {
    if (!isinstance<phys::Layer>(item)) return false;
    value.layers.push_back(item.cast<phys::Layer>());
  }
  return true;
}

}  // namespace pybind11::detail
