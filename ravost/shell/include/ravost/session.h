// One run of ravost on a machine: the calculation state, the machine it draws on and
// the values the main screen keeps while it runs. Every dialog, panel and action takes
// the session explicitly, so a test can run a whole session in-process.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"
#include "ravost/calc_state.h"
#include "ravost/setup.h"
#include "ravost/speaker.h"

namespace ravost {

class TableFileSystem;  // ravost/table_file.h

// The residual-energy search sounds its tone on the machine's speaker.
class MachineSpeaker final : public Speaker {
 public:
  explicit MachineSpeaker(pc::Machine& machine) : machine_(machine) {}
  void Sound(int hz) override { machine_.Sound(hz); }
  void NoSound() override { machine_.NoSound(); }

 private:
  pc::Machine& machine_;
};

// Geometry of the traverse band (pixels), computed by DrawTraversePanel and moved on
// by Traverse layer by layer.
struct TraversePanel {
  std::int16_t top = 0;          // upper edge of the bars
  std::int16_t bottom = 0;       // lower edge of the next bar
  std::int16_t middle = 0;       // y of the ion label and of the arrow head
  std::int16_t arrowY = 0;       // y of the arrow line
  std::int16_t labelWidth = 0;   // width of the ion label and its arrow
  std::int16_t numberWidth = 0;  // width of the entry energy; gap between bars
  std::int16_t digitHeight = 0;  // TextHeight("1")
  float scale = 0;               // pixels per thickness unit
  std::int16_t left = 0;         // left edge of the next bar
};

// What the main screen keeps for its menu bar.
struct MenuBar {
  float colScale = 0;             // pixels per text column
  pc::Image menuCellImage;        // blue block of one menu cell
  pc::Image highlightImage;       // red block (black on a screen of at most 3 colours)
  std::int16_t highlightX = 1;    // pixel column of the highlighted item
  std::int16_t highlightY = 0;    // pixel row of the menu bar
};

struct Session {
  Session(pc::Machine& machine, CalcState& state, TableFileSystem& files)
      : m(machine), state(state), files(files), speaker(machine) {}

  pc::Machine& m;
  CalcState& state;
  TableFileSystem& files;  // where range tables are written
  MachineSpeaker speaker;

  MenuBar menu;
  TraversePanel band;
  float tableEnergy = 0.25f;  // E/A of the next table row (MeV/u)
  float tableStep = 0.25f;    // its increment

  // A setup to start from instead of the start-up questions (--setup, --resume).
  const Setup* startSetup = nullptr;
  // Receives the setup in force each time the main screen waits for a key, so that it
  // is at hand however the run ends.
  std::optional<Setup>* setupInForce = nullptr;
};

// Clamps a pixel coordinate into the 16-bit range the drawing code works in.
std::int16_t Pixel(long double value);
// Rounds to the nearest integer, halves away from zero, clamped like Pixel.
std::int16_t RoundPixel(long double value);

// The digit of k (0..9) as a one-character text.
inline char Digit(int k) { return static_cast<char>('0' + k); }

}  // namespace ravost
