// The ravost physics library: range, stopping power and restricted energy loss (REL)
// of ions in matter, the traverse of a stack of layers, and the inverse questions.
//
//   #include "ravost/physics.h"
//   using namespace ravost::physics;
//
//   const Ion c12 = Ion::Parse("12C");
//   const Material mylar(MaterialSpec{.name = "mylar",
//                                     .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}},
//                                     .density = 1.397});
//   const StoppingValues v = Stopping(c12, mylar, 10.0);      // 10 MeV/u
//   // v.range mg/cm^2, v.stopping and v.rel MeV/(mg/cm^2)
//   const std::vector<Layer> stack{{mylar, MicrometresToMgCm2(2, mylar)}};
//   const Traversal t = Traverse(c12, stack, 120.0);           // 120 MeV in total
//   const Solution e = PunchThrough(c12, stack);               // e.value MeV
//
// Units: energy per nucleon MeV/u, total energy MeV, thickness and range mg/cm^2,
// stopping power and REL MeV/(mg/cm^2), omega eV, density g/cm^3. Every type is an
// immutable value, every function is free of hidden state and safe to call from any
// thread. Bad input throws ravost::Error (error.h); a question without an answer gives
// a Solution that says why (solve.h).
#pragma once

#include "ravost/physics/beam.h"
#include "ravost/physics/conditions.h"
#include "ravost/physics/error.h"
#include "ravost/physics/ion.h"
#include "ravost/physics/material.h"
#include "ravost/physics/solve.h"
#include "ravost/physics/stack.h"
#include "ravost/physics/stopping.h"
#include "ravost/physics/straggling.h"
