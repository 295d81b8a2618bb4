// The traverse of the absorber stack, drawn as a band of bars across the graphics
// screen.
#pragma once

#include <string>

#include "ravost/session.h"

namespace ravost {

// An energy as the band writes it: two decimals, blanks removed (120 gives 120.00).
std::string EnergyText(float energy);

// Computes the band geometry for the current ion, energy and largest thickness,
// clears the band and writes its fixed texts.
void DrawTraversePanel(Session& s);

// Follows the ion through the layer positions 1..N: one bar per layer with the loss
// above it and the residual energy below it, or the stop depth. Leaves in eInput the
// energy behind the last layer passed (0 when the ion stopped), then ShowEnergy.
void Traverse(Session& s);

}  // namespace ravost
