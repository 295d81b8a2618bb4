// The parts of the extension module, each binding one library.
#pragma once

#include <pybind11/pybind11.h>

namespace ravost::python {

void BindPhysics(pybind11::module_& m);
void BindKinematics(pybind11::module_& m);
void BindReactions(pybind11::module_& m);

}  // namespace ravost::python
