// The dialog that defines a stopping material in panel 1.
#pragma once

#include "ravost/session.h"

namespace ravost {

// Asks for the element count, the state and one line per element, builds the label
// and prepares material m (1..5) for the stopping code. Counts below 1, atomic numbers
// below 1 and proportions or mass numbers of 0 or below are asked again like a
// malformed line. Panel 1 is the active window on return.
void DefineMaterial(Session& s, int m);

// The label part of one element: the proportion rounded into two characters, "-",
// the two-character symbol (that of 105, "XX", above 104) and ";".
std::string ElementLabel(float proportion, int z);

}  // namespace ravost
