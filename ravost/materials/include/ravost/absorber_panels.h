// The absorber stack on the main screen: the material list, the thickness and
// density table, the arrangement line, and the dialogs that edit them.
#pragma once

#include "ravost/session.h"

namespace ravost {

// Clears panel 1, lists the five material labels, then DrawThicknessPanel.
void DrawMaterialPanel(Session& s);
// Clears panel 5, draws the thickness/density table and the unit line, and
// recomputes maxThickness.
void DrawThicknessPanel(Session& s);
// The arrangement line above the menu bar.
void DrawArrangementPanel(Session& s);

// Reads the layer order as single digit keys ended by Enter (blanks dropped, other
// keys leave their position empty, keys after the tenth position ignored).
void AskArrangement(Session& s);
// Reads the thickness of every material 1..N in the current unit.
void AskThickness(Session& s);
// Reads the density (g/cm^3) of every material 1..N; 0 and below are asked again.
void AskDensity(Session& s);

}  // namespace ravost
