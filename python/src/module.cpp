// The extension module ravost._core; the package ravost presents it.
#include "module.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "ravost's physics and kintab's kinematics, bound from the C++ libraries.";
  m.attr("__version__") = NT_VERSION;
  ravost::python::BindPhysics(m);
  pybind11::module_ kinematics =
      m.def_submodule("kinematics", "kintab's two-body reaction kinematics.");
  ravost::python::BindKinematics(kinematics);
}
