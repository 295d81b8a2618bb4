// The dialog that defines a stopping material in panel 1.
#pragma once

#include "ravost/session.h"

namespace ravost {

// The density a defined material has until the density dialog changes it, g/cm^3.
constexpr float kDefinedDensity = 1.31f;

// Asks for the element count, the state and one line per element, builds the label
// and prepares material m (1..5) for the stopping code. Counts below 1, atomic numbers
// below 1 and proportions or mass numbers of 0 or below are asked again like a
// malformed line. Panel 1 is the active window on return.
void DefineMaterial(Session& s, int m);

// Builds the label of `mat` from its elements 1..elementCount and the state, sets
// `solid`, and prepares the material for the stopping code (what the dialog does once
// the elements are read; a setup file's materials go the same way).
void CompleteMaterial(Material& mat, bool gaseous);

// True for an element line the dialog takes: Z of at least 1, a proportion above 0 also
// in single precision, A from 1 to 500 u.
bool ValidElement(double proportion, int z, double a);

// The label part of one element: the proportion rounded into two characters, "-",
// the two-character symbol (that of 105, "XX", above 104) and ";".
std::string ElementLabel(float proportion, int z);

}  // namespace ravost
