// The interactive program: start-up in text mode, the main screen with its menu bar
// and key loop, and the actions the main screen owns.
#pragma once

#include <array>
#include <string_view>

#include "platform/machine.h"
#include "ravost/session.h"

namespace ravost {

// The menu bar, indexed by menuIndex.
constexpr std::array<std::string_view, 8> kMenuItems = {
    "   Ion   ", " Energy  ", " Travers ", "Thickness",
    " Arrange ", "Material ", "Tabulate ", " Omega ev"};

// The main screen's keys (the code read by ReadKey; an extended key's scan code and
// the plain character with the same code act alike).
namespace keys {
constexpr std::uint8_t kToggleUnits = 50;  // Alt+M, "2"
constexpr std::uint8_t kAskDensity = 19;   // Alt+R, Ctrl+S
constexpr std::uint8_t kAskDepth = 45;     // Alt+X, "-"
constexpr std::uint8_t kLeft = 75;         // Left arrow, "K"
constexpr std::uint8_t kRight = 77;        // Right arrow, "M"
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
// Function keys, taken only as the second byte of an extended key (the plain
// characters ";" and "<" with the same codes do nothing).
constexpr std::uint8_t kHelp = 59;       // F1
constexpr std::uint8_t kSaveSetup = 60;  // F2
}  // namespace keys

// The name F2 writes the setup to when the line is left empty.
constexpr std::string_view kDefaultSetupName = "ravost-setup.json";

// The program: text-mode start, the materials question, then the main screen until
// Esc. Returns the exit status (always 0). Tables are written as plain files.
int StartUp(pc::Machine& machine);
// The same on a prepared session. With s.startSetup the materials question and the
// definition dialogs are skipped: the main screen opens with the setup in force.
// The same with a given table file system and calculation state (tests).
int StartUp(pc::Machine& machine, CalcState& state, TableFileSystem& files);
int StartUp(Session& s);

// The graphics phase; returns when Esc ends it or when graphics cannot start.
void RunMainScreen(Session& s);

void DrawMenuBar(Session& s);
// A short low beep, then the highlighted item's text in white.
void MarkMenuItem(Session& s);
// Moves the highlight one item left (code 75) or right (code 77), wrapping around.
void MoveHighlight(Session& s, std::uint8_t code);
// Runs menu item `index` as Enter does.
void RunMenuItem(Session& s, int index);

// The help panel (F1) over the main screen: every key and menu item, the units in force
// and where files go. Any key closes it and gives the screen back exactly as it was.
void ShowHelp(Session& s);
// F2: asks in panel 2 for a file name (empty: kDefaultSetupName) and writes the setup
// in force there, with the table writer's answers to a file that cannot be written.
void SaveSetup(Session& s);

// The depth probe: energy behind a given depth of one material.
void AskDepth(Session& s);
// Defines a material again, or adds one; the material then has thickness 0 and
// density 1.0.
void ChangeMaterial(Session& s);

// Ion, energy and omega dialogs in panel 2, and the switch of the thickness unit.
void AskIon(Session& s);
void AskEnergy(Session& s);
void AskOmega(Session& s);
void ToggleUnits(Session& s);

// The start-up banner on row 12 from column 10.
extern const std::string_view kBanner;

}  // namespace ravost
