// Arguments as Python gives them: an ion as an Ion or its name, a number or an array of
// numbers, and the stopping conditions from keyword arguments. Every text goes to the
// library's own parsers, so a bad one raises ValueError with the library's message.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ravost/physics.h"

namespace ravost::python {

namespace py = pybind11;
namespace phys = ravost::physics;

// A C-contiguous array of doubles; lists, tuples and other dtypes are converted.
using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An ion given as an Ion or as a nuclide's name ("12C", "alpha").
struct IonArg {
  std::shared_ptr<const phys::Ion> ion;
  const phys::Ion& operator*() const { return *ion; }
  const phys::Ion* operator->() const { return ion.get(); }
};

// A material given as a Material or as text for the matter layer ("mylar", "H2O",
// "isobutane 50mbar").
struct MaterialArg {
  std::shared_ptr<const phys::Material> material;
  const phys::Material& operator*() const { return *material; }
  const phys::Material* operator->() const { return material.get(); }
};

// A stack given as a sequence of Layer objects, layer texts ("Si 300um") or
// (material, thickness) pairs.
struct LayersArg {
  std::vector<phys::Layer> layers;
};

// Arguments taken as they come and read by the functions, named in signatures by what
// they may be.
struct LooseArg {
  py::object obj;
  operator py::handle() const { return obj; }
};
struct EnergyArg : LooseArg {};     // float | str | sequence | numpy.ndarray
struct AngleArg : LooseArg {};      // float | numpy.ndarray
struct OmegaArg : LooseArg {};      // float | str
struct ThicknessArg : LooseArg {};  // float | str
struct QuantityArg : LooseArg {};   // float | str | None
struct ValueArg : LooseArg {};      // float | str

// Whether `value` is a single number (a Python or numpy scalar) rather than an array.
inline bool IsScalar(py::handle value) {
  return py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) ||
         (py::isinstance<py::array>(value) == false && py::hasattr(value, "__float__") &&
          !py::hasattr(value, "__len__"));
}

// The stopping conditions from the keyword arguments omega (a number in eV or a text
// such as "1 keV") and model.
phys::Conditions MakeConditions(py::handle omega, const std::string& model);

// An areal thickness in mg/cm^2 of `material`: a number (mg/cm^2) or a text with its unit
// ("2 um", "1.2 mg/cm2", "1e18 atoms/cm2"); `what` names the argument in messages.
double ReadThickness(py::handle thickness, const phys::Material& material, const char* what);

// mg/cm^2 per one `unit` of thickness in `material` ("mg/cm2", "um", "mm", "g/cm2", ...).
double MgCm2PerUnit(const std::string& unit, const phys::Material& material);

// A material from a Material or a text.
phys::Material ToMaterial(py::handle item);

// A layer from a Layer, a text or a (material, thickness) pair.
phys::Layer ToLayer(py::handle item);

// An array shaped like `like`, of doubles.
inline Doubles EmptyLike(const Doubles& like) {
  std::vector<py::ssize_t> shape(like.shape(), like.shape() + like.ndim());
  return Doubles(shape);
}

// A number in six significant digits, for messages and reprs.
std::string Number(double v);

// Python 0-based layer index (negative from the end) into a checked index.
std::size_t LayerIndex(long index, std::size_t count);

}  // namespace ravost::python

namespace pybind11::detail {

#define RAVOST_LOOSE_CASTER(Type, Name)                                   \
  template <>                                                             \
  struct type_caster<ravost::python::Type> {                              \
    PYBIND11_TYPE_CASTER(ravost::python::Type, const_name(Name));         \
    bool load(handle src, bool) {                                         \
      value.obj = reinterpret_borrow<object>(src);                        \
      return true;                                                        \
    }                                                                     \
  };
RAVOST_LOOSE_CASTER(EnergyArg, "float | str | numpy.ndarray")
RAVOST_LOOSE_CASTER(AngleArg, "float | numpy.ndarray")
RAVOST_LOOSE_CASTER(OmegaArg, "float | str")
RAVOST_LOOSE_CASTER(ThicknessArg, "float | str")
RAVOST_LOOSE_CASTER(QuantityArg, "float | str | None")
RAVOST_LOOSE_CASTER(ValueArg, "float | str")
#undef RAVOST_LOOSE_CASTER

template <>
struct type_caster<ravost::python::IonArg> {
  PYBIND11_TYPE_CASTER(ravost::python::IonArg, const_name("Ion | str"));
  bool load(handle src, bool convert);
};

template <>
struct type_caster<ravost::python::MaterialArg> {
  PYBIND11_TYPE_CASTER(ravost::python::MaterialArg, const_name("Material | str"));
  bool load(handle src, bool convert);
};

template <>
struct type_caster<ravost::python::LayersArg> {
  PYBIND11_TYPE_CASTER(ravost::python::LayersArg, const_name("Sequence[Layer | str]"));
  bool load(handle src, bool convert);
};

}  // namespace pybind11::detail
