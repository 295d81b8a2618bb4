#include <cmath>
#include <string>

#include "common/numfmt.h"
#include "ravost/absorber_panels.h"
#include "ravost/material_dialog.h"
#include "ravost/panels.h"
#include "ravost/range_table.h"
#include "ravost/residual.h"
#include "ravost/shell.h"
#include "ravost/stopping.h"
#include "ravost/traverse.h"

namespace ravost {
namespace {

constexpr int kMarkToneHz = 100;   // a menu action ends
constexpr int kMoveToneHz = 500;   // the highlight moves
constexpr int kToneMs = 5;
constexpr float kRedefinedDensity = 1.0f;  // g/cm^3

void FullViewPort(Session& s) {
  s.m.SetViewPort(0, 0, s.state.screen.maxX, s.state.screen.maxY, true);
}

std::int16_t ItemX(const Session& s, int index) {
  return Pixel(9 * s.state.screen.charWidth * index + 1);
}

// Draws a solid block of `color` over the menu cell rectangle, keeps it as an image
// and takes it off the screen again.
void MakeCellImage(Session& s, int color, pc::Image& image) {
  pc::Machine& m = s.m;
  const ScreenState& sc = s.state.screen;
  const int x1 = static_cast<int>(10 * s.menu.colScale) + 3;
  const int x2 = static_cast<int>(std::lround(19 * s.menu.colScale)) - 1;
  const int y1 = sc.maxY - 6 * sc.charHeight;
  const int y2 = y1 + 4 * sc.charHeight;
  m.SetFillStyle(pc::kSolidFill, color);
  m.Bar(x1, y1, x2, y2);
  m.GetImage(x1, y1, x2, y2, image);
  m.PutImage(x1, y1, image, pc::kXorPut);
}

}  // namespace

void RunMainScreen(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;

  // A setup has put its order and thicknesses in place already.
  if (!s.startSetup) {
    for (int k = 1; k <= kMaxMaterials; ++k) {
      st.absorber.order[k] = static_cast<std::int16_t>(k);
      st.absorber.thickness[k] = 0;
    }
  }

  // Our machine has its one graphics adapter built in: no drivers to register.
  int driver = pc::kDetect;
  int mode = 0;
  m.InitGraph(driver, mode, "");
  if (m.GraphResult() != pc::grOk) return;

  st.screen.maxX = Pixel(m.GetMaxX());
  st.screen.maxY = Pixel(m.GetMaxY());
  st.screen.charWidth = Pixel(m.TextWidth("W"));
  st.screen.charHeight = Pixel(m.TextHeight("H"));
  FullViewPort(s);
  s.menu.colScale = static_cast<float>(st.screen.maxX + 1) / 80.0f;

  if (!s.startSetup) {
    for (int i = 1; i <= st.materialCount; ++i) DefineMaterial(s, i);
  } else if (st.materialCount > 0) {
    // The frame the definition dialog leaves around panel 1.
    ClearPanel(s, 1);
    m.TextColor(4);
    OpenPanel(s, 1);
  }

  MakeCellImage(s, 1, s.menu.menuCellImage);
  MakeCellImage(s, m.GetMaxColor() > 2 ? 4 : 0, s.menu.highlightImage);
  DrawMenuBar(s);

  st.menuIndex = 0;
  s.menu.highlightX = 1;
  s.menu.highlightY = Pixel(st.screen.maxY - 2 * st.screen.charHeight);
  m.PutImage(s.menu.highlightX, s.menu.highlightY, s.menu.highlightImage, pc::kOrPut);
  MarkMenuItem(s);
  m.SetBkColor(0);

  DrawMaterialPanel(s);
  DrawArrangementPanel(s);
  ShowEnergy(s);
  DrawTraversePanel(s);

  bool extended = false;  // the last key read here was the 0 of an extended key
  for (;;) {
    if (s.setupInForce) *s.setupInForce = SetupOf(st);
    const bool secondByte = extended;
    st.lastKey = m.ReadKey();
    extended = st.lastKey == 0;
    switch (st.lastKey) {
      case keys::kToggleUnits: ToggleUnits(s); break;
      case keys::kAskDensity: AskDensity(s); break;
      case keys::kAskDepth: AskDepth(s); break;
      case keys::kLeft:
      case keys::kRight: MoveHighlight(s, st.lastKey); break;
      case keys::kEsc:
        m.CloseGraph();
        m.RestoreCrtMode();
        return;
      case keys::kHelp:
        if (secondByte) ShowHelp(s);
        break;
      case keys::kSaveSetup:
        if (secondByte) SaveSetup(s);
        break;
      default: break;
    }
    // Also when Enter closed the depth probe's result.
    if (st.lastKey == keys::kEnter) RunMenuItem(s, st.menuIndex);
  }
}

void DrawMenuBar(Session& s) {
  pc::Machine& m = s.m;
  const ScreenState& sc = s.state.screen;
  FullViewPort(s);
  m.SetColor(15);
  const int y = sc.maxY - 2 * sc.charHeight;
  for (int i = 0; i < static_cast<int>(kMenuItems.size()); ++i) {
    const int x = ItemX(s, i);
    m.OutTextXY(x, y, kMenuItems[static_cast<std::size_t>(i)]);
    m.PutImage(x, y, s.menu.menuCellImage, pc::kXorPut);
  }
  m.SetViewPort(sc.maxX - 45 * sc.charWidth, sc.maxY - 5 * sc.charHeight, sc.maxX,
                sc.maxY - 3 * sc.charHeight, true);
  m.ClearViewPort();
  m.SetColor(2);
  m.OutTextXY(3, 3, "Alt M:change units; Alt R :set density");
  FullViewPort(s);
}

void MarkMenuItem(Session& s) {
  pc::Machine& m = s.m;
  s.menu.highlightX = ItemX(s, s.state.menuIndex);
  m.Sound(kMarkToneHz);
  m.Delay(kToneMs);
  m.NoSound();
  m.SetColor(15);
  m.OutTextXY(s.menu.highlightX, s.menu.highlightY,
              kMenuItems[static_cast<std::size_t>(s.state.menuIndex)]);
}

void MoveHighlight(Session& s, std::uint8_t code) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  MenuBar& bar = s.menu;
  m.SetColor(15);
  bar.highlightY = Pixel(st.screen.maxY - 2 * st.screen.charHeight);
  m.PutImage(bar.highlightX, bar.highlightY, bar.highlightImage, pc::kXorPut);
  bar.highlightX = ItemX(s, st.menuIndex);
  m.OutTextXY(bar.highlightX, bar.highlightY, kMenuItems[static_cast<std::size_t>(st.menuIndex)]);

  const int last = static_cast<int>(kMenuItems.size()) - 1;
  int index = st.menuIndex + (code == keys::kRight ? 1 : -1);
  if (index > last) index = 0;
  if (index < 0) index = last;
  st.menuIndex = static_cast<std::int16_t>(index);
  bar.highlightX = ItemX(s, st.menuIndex);

  m.Sound(kMoveToneHz);
  m.Delay(kToneMs);
  m.NoSound();
  m.OutTextXY(bar.highlightX, bar.highlightY, kMenuItems[static_cast<std::size_t>(st.menuIndex)]);
  m.PutImage(bar.highlightX, bar.highlightY, bar.highlightImage, pc::kXorPut);
}

void RunMenuItem(Session& s, int index) {
  const bool haveMaterial = s.state.materialCount > 0;
  switch (index) {
    case 0:
      AskIon(s);
      DrawTraversePanel(s);
      break;
    case 1:
      AskEnergy(s);
      DrawTraversePanel(s);
      MarkMenuItem(s);
      break;
    case 2:
      if (haveMaterial) Traverse(s);
      MarkMenuItem(s);
      break;
    case 3:
      AskThickness(s);
      MarkMenuItem(s);
      break;
    case 4:
      AskArrangement(s);
      MarkMenuItem(s);
      break;
    case 5:
      ChangeMaterial(s);
      DrawMaterialPanel(s);
      AskArrangement(s);
      MarkMenuItem(s);
      break;
    case 6:
      if (haveMaterial) TabulateMaterial(s);
      MarkMenuItem(s);
      break;
    case 7:
      AskOmega(s);
      break;
    default: break;
  }
}

void AskDepth(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  if (st.materialCount < 1) return;  // no material to probe

  m.TextColor(4);
  OpenPanel(s, 2);
  double einp = 0, depth = 0;
  std::int16_t medium = 0;
  for (;;) {
    FlashPrompt(s, 1, 1, "Einp Depth Mediuma");
    m.WriteLn();
    m.TextColor(10);
    bool ok = m.ReadReal(einp) == num::ReadStatus::Ok;
    ok = ok && m.ReadReal(depth) == num::ReadStatus::Ok;
    ok = ok && m.ReadInt(medium) == num::ReadStatus::Ok;
    m.ReadLn();
    if (ok && FitsFloat(einp) && einp >= 0 && WithinFitRange(einp, st.aIon) && FitsFloat(depth) &&
        depth >= 0 && medium >= 1)
      break;
  }
  if (medium > st.materialCount) medium = st.materialCount;

  const float ed = ResidualEnergy(st, static_cast<float>(einp), static_cast<float>(depth), medium,
                                  s.speaker);
  float ro = 0, stopping = 0, rel = 0;
  Stopping(st, ed / st.aIon, medium, ro, stopping, rel);
  if (!(ed > 0)) rel = 0;

  m.TextColor(10);
  m.Write("Ro=" + num::FormatSci(ro, 12));
  m.WriteLn();
  m.Write("  " + st.absorber.unitsLabel);
  m.WriteLn();
  m.Write("Ed=" + num::FormatFixed(ed, 7, 2) + " MeV");
  m.WriteLn();
  m.Write("Rel=" + num::FormatSci(rel, 12));
  m.WriteLn();
  m.Write("    [MeV/mg/cm^2]");

  st.lastKey = m.ReadKey();
  ClearPanel(s, 2);
  ShowEnergy(s);
}

void ChangeMaterial(Session& s) {
  CalcState& st = s.state;
  std::int16_t mat = AskMaterialNumber(s, "Change Mat-l [1-5] ? :");

  if (mat < 1) mat = 1;
  if (mat > st.materialCount) {
    mat = static_cast<std::int16_t>(st.materialCount + 1);
    st.materialCount = mat;
    if (st.materialCount > kMaxMaterials) {
      st.materialCount = kMaxMaterials;
      mat = kMaxMaterials;
    }
  }
  DefineMaterial(s, mat);
  st.absorber.thickness[mat] = 0;
  st.materials[mat].density = kRedefinedDensity;
}

}  // namespace ravost
