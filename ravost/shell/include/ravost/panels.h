// Framed text panels on the graphics screen, the flashing prompt and the energy
// display in panel 2.
#pragma once

#include <cstdint>
#include <string_view>

#include "ravost/session.h"

namespace ravost {

// A text window of the 80 x 25 grid, 1-based, corners included.
struct PanelWindow {
  std::int16_t left, top, right, bottom;
};

// Panels 1 (material dialog and list), 2 (prompts and energy) and 5 (thickness table).
const PanelWindow& PanelWindows(int n);

// Single-line box whose corners lie on the given cells of the active window, in the
// current text colour.
void DrawFrame(Session& s, int left, int top, int right, int bottom);
// Frames panel n one cell outside it and makes it the active window.
void OpenPanel(Session& s, int n);
// Makes panel n the active window and blanks it; leaves text colour 0.
void ClearPanel(Session& s, int n);
// Flashes `text` (cut to 33 characters) at (column, row) of the active window until a
// key is waiting, at least one 350 ms cycle; leaves the text white and the cursor
// behind it. The waiting key is not consumed.
void FlashPrompt(Session& s, int column, int row, std::string_view text);
// Asks for a material number in panel 2 with `prompt` on row 1 until a line holds an
// integer, then clears the panel and shows the energy again. The number is returned as
// typed; each caller brings it into range its own way.
std::int16_t AskMaterialNumber(Session& s, std::string_view prompt);
// Frames panel 2 in red and writes the ion energy on its row 6.
void ShowEnergy(Session& s);

// True when `value` fits single precision as a finite number.
bool FitsFloat(double value);

}  // namespace ravost
