// Range-energy tables of the current ion in one material: on the screen page by page
// and, on request, into a ".tab" file.
#pragma once

#include <string>
#include <string_view>

#include "ravost/output/tab_format.h"
#include "ravost/session.h"

namespace ravost {

// The grid and the lines of the table file (shared with the command line).
using tab::kRowsPerPage;
using tab::kStepFactor;
using tab::kTableLimit;
using tab::kTableStart;

// Asks for the material number, saves the screen under the table, shows the table
// and restores the screen.
void TabulateMaterial(Session& s);
// The table pager for material m: keys page on, Esc returns, code 17 (Alt-W or
// Ctrl-Q) writes the file.
void ShowRangeTable(Session& s, int m);
// Asks for the file name (default: ion name + ".tab") and writes the whole table.
void WriteRangeTable(Session& s, int m);

// The program's answers to a file it cannot write, at the cursor of the active window:
// a name that cannot be created gives "Error file-name !!!" with a 500 Hz tone of one
// second; after a failed write (each reported with kWritingError) the tone sounds and
// the message stays until a key is pressed (the whole of an extended key is read).
void ReportFileNameError(Session& s);
void HoldWriteError(Session& s);
constexpr std::string_view kWritingError = "Writing ERROR !!!";
// File names are typed with at most this many characters.
constexpr std::size_t kFileNameLength = 79;

// The table header; `cutOmega` cuts the omega text to 4 characters (the file does).
std::string TableHeader(const CalcState& state, bool cutOmega);
// One 52-character row for E/A `energy` (MeV/u).
std::string TableRow(float energy, float range, float stopping, float rel);

}  // namespace ravost
