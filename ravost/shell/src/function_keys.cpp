// The function keys of the main screen: F1 the help panel, F2 the setup written to a file.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/numfmt.h"
#include "ravost/panels.h"
#include "ravost/range_table.h"
#include "ravost/setup.h"
#include "ravost/shell.h"
#include "ravost/table_file.h"

namespace ravost {
namespace {

// The help panel: a frame over rows 1..24 of the text grid (the bottom row stays
// clear, so that no write reaches the grid's last cell and scrolls it), the text in
// the 76 x 22 window inside it with a column of margin on either side.
constexpr int kHelpLeft = 1, kHelpTop = 1, kHelpRight = 80, kHelpBottom = 24;
constexpr int kHelpWidth = 75;  // columns a line may fill, one short of the window

constexpr int kFrameColor = 4;  // red, as every panel
constexpr int kTitleColor = 14;
constexpr int kKeyColor = 14;   // yellow: what to press
constexpr int kTextColor = 7;   // light grey: what it does
constexpr int kValueColor = 10; // light green: the values in force

// A key or item in its column, then what it does.
struct HelpLine {
  std::string key;
  std::string text;
};

// `text` cut to `width` characters, keeping its end ("...e/ravost/last.json").
std::string KeepEnd(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

// `path` with the home folder written "~".
std::string Tilde(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return path;
  std::string h(home);
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/')
    return path.substr(h.size()).insert(0, 1, '~');
  return path;
}

void Line(pc::Machine& m, int row, const HelpLine& line, int keyWidth, int color = kTextColor) {
  m.GotoXY(1, row);
  m.TextColor(kKeyColor);
  m.Write(line.key);
  m.GotoXY(1 + keyWidth, row);
  m.TextColor(color);
  m.Write(num::CutTo(line.text, static_cast<std::size_t>(kHelpWidth - keyWidth)));
}

}  // namespace

void ShowHelp(Session& s) {
  pc::Machine& m = s.m;
  const CalcState& st = s.state;
  const auto before = m.SaveDisplay();

  const std::string unit = st.absorber.unitsMicrometre ? "micrometres" : "mg/cm^2";
  const std::vector<HelpLine> items = {
      {"  Ion", "charge and mass number of the ion: Z A (Z 1..105)"},
      {"  Energy", "total kinetic energy of the ion, MeV (not per nucleon)"},
      {"  Travers", "the ion through the layers; what is left is the new energy"},
      {"  Thickness", "the thickness of every material, in " + unit},
      {"  Arrange", "layer order, a digit a layer: 213 Enter puts material 2 first"},
      {"  Material", "define a material again or add one (thickness 0, density 1.0)"},
      {"  Tabulate", "range table of one material: any key next page, Esc back,"},
      {"", "Ctrl+Q or Alt+W writes it (Enter alone: " + st.ionName + ".tab)"},
      {"  Omega ev", "the cut-off omega of the restricted energy loss REL, eV"},
  };
  const std::vector<HelpLine> keys = {
      {"Alt+M (2)", "thicknesses in mg/cm^2 or in micrometres, converted"},
      {"Alt+R (Ctrl+S)", "the density of every material, g/cm^3"},
      {"Alt+X (-)", "depth probe: Einp Depth medium gives Ro, Ed behind and Rel"},
      {"F1", "this help"},
      {"F2", "write the setup to a file (Enter alone: " + std::string(kDefaultSetupName) + ")"},
      {"Esc", "end the program; the setup is kept for ravost --resume"},
  };

  m.Window(1, 1, 80, 25);
  m.TextBackground(0);
  m.TextColor(kFrameColor);
  DrawFrame(s, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom);
  m.GotoXY(kHelpLeft + 2, kHelpTop);
  m.TextColor(kTitleColor);
  m.Write(" RAVOST keys ");
  const std::string_view closing = " any key closes this help ";
  m.GotoXY(kHelpRight - 2 - static_cast<int>(closing.size()), kHelpTop);
  m.Write(closing);

  m.Window(kHelpLeft + 1, kHelpTop + 1, kHelpRight - 1, kHelpBottom - 1);
  m.ClrScr();
  m.Window(kHelpLeft + 2, kHelpTop + 1, kHelpRight - 2, kHelpBottom - 1);
  int row = 1;
  Line(m, row++, {"Left Right (K M)", "move the highlight along the menu bar; Enter runs:"}, 17);
  for (const HelpLine& l : items) Line(m, row++, l, 13);
  ++row;
  for (const HelpLine& l : keys) Line(m, row++, l, 17);
  ++row;

  std::string units = "energy MeV, omega ";
  units += num::FormatFixed(st.omega, 0, 0) + " eV, thickness " + unit + ", density g/cm^3,";
  Line(m, row++, {"Units", units}, 7, kValueColor);
  Line(m, row++, {"", "stopping power and REL MeV/(mg/cm^2); the ion " + st.ionName + " at " +
                          num::FormatFixed(st.eInput, 0, 2) + " MeV"},
       7, kValueColor);
  // The folders are cut at their start when too long; what leads up to them stays.
  const auto place = [&](std::string_view lead, const std::string& path) {
    return std::string(lead) + KeepEnd(Tilde(path), static_cast<std::size_t>(kHelpWidth - 7) - lead.size());
  };
  Line(m, row++, {"Files", place("tables and setups are written to ", s.files.Folder())}, 7, kValueColor);
  const std::string last = LastSetupPath();
  Line(m, row++, {"", place("the setup at the end is kept in ", last.empty() ? "no folder" : last)}, 7,
       kValueColor);

  std::uint8_t key = m.ReadKey();
  if (key == 0) key = m.ReadKey();  // the whole of an extended key
  m.RestoreDisplay(*before);
}

void SaveSetup(Session& s) {
  pc::Machine& m = s.m;
  // The key that closes an error message must not count as the main screen's Enter.
  const std::uint8_t key = s.state.lastKey;
  m.TextColor(4);
  OpenPanel(s, 2);
  m.TextColor(15);
  FlashPrompt(s, 1, 1, "Setup file name ?");
  m.WriteLn();
  m.TextColor(14);
  std::string name;
  m.ReadText(name, kFileNameLength);
  m.ReadLn();
  if (name.empty()) name = kDefaultSetupName;

  m.TextColor(12);
  std::unique_ptr<TableFile> file = s.files.Create(name);
  if (!file) {
    ReportFileNameError(s);
  } else {
    file->WriteText(SetupJson(SetupOf(s.state)));
    bool failed = file->CheckError();
    file->Close();
    failed = file->CheckError() || failed;
    if (failed) {
      m.Write(kWritingError);
      m.WriteLn();
      HoldWriteError(s);
    }
  }
  ClearPanel(s, 2);
  ShowEnergy(s);
  s.state.lastKey = key;
}

}  // namespace ravost
