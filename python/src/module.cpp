// The extension module ravost._core; the package ravost presents it.
#include "module.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "ravost's physics and kintab's kinematics, bound from the C++ libraries.";
  m.attr("__version__") = NT_VERSION;
  ravost::python::BindPhysics(m);
  pybind11::module_ kinematics =
      m.def_submodule("kinematics", "kintab's two-body reaction kinematics: mass ratios, and reactions between named nuclides in a set-up.");
  ravost::python::BindKinematics(kinematics);
  ravost::python::BindReactions(kinematics);
}
