#include "ravost/absorber_panels.h"

#include <algorithm>
#include <string>

#include "common/numfmt.h"
#include "ravost/panels.h"

namespace ravost {
namespace {

constexpr std::size_t kArrangementKeys = 10;  // keystroke buffer, the Enter included

void FullViewPort(Session& s) {
  s.m.SetViewPort(0, 0, s.state.screen.maxX, s.state.screen.maxY, true);
}

// Asks one value per material 1..N in panel 2 with the prompt "<what><k>:"; a line
// that `store` refuses is asked again at the same row.
template <class Store>
void AskPerMaterial(Session& s, const char* what, Store store) {
  pc::Machine& m = s.m;
  m.TextColor(4);
  OpenPanel(s, 2);
  for (int k = 1; k <= s.state.materialCount; ++k) {
    m.TextColor(15);
    const std::string prompt = std::string(what) + Digit(k) + ":";
    for (;;) {
      FlashPrompt(s, 1, k, prompt);
      m.TextColor(14);
      double value = 0;
      const bool ok = m.ReadReal(value) == num::ReadStatus::Ok;
      m.ReadLn();
      if (ok && FitsFloat(value) && store(k, static_cast<float>(value))) break;
    }
  }
  DrawThicknessPanel(s);
  ClearPanel(s, 2);
  ShowEnergy(s);
}

}  // namespace

void DrawMaterialPanel(Session& s) {
  pc::Machine& m = s.m;
  const int cw = s.state.screen.charWidth;
  const int ch = s.state.screen.charHeight;
  ClearPanel(s, 1);
  m.SetColor(4);
  m.OutTextXY(4 * cw, 2 * ch, "Material");
  m.SetColor(10);
  for (int i = 1; i <= kMaxMaterials; ++i) {
    m.OutTextXY(cw, (2 * i + 2) * ch, std::string(1, Digit(i)) + ":" + s.state.materials[i].label);
  }
  DrawThicknessPanel(s);
}

void DrawThicknessPanel(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  AbsorberStack& ab = st.absorber;
  const int cw = st.screen.charWidth;
  const int ch = st.screen.charHeight;

  ClearPanel(s, 5);
  m.SetColor(4);
  m.SetViewPort(33 * cw, 2 * ch - 1, 53 * cw, 12 * ch, true);
  m.ClearViewPort();
  m.OutTextXY(1, 1, "Thickness  Density");

  m.SetColor(10);
  for (int k = 1; k <= st.materialCount; ++k) {
    const std::string line = std::string(1, Digit(k)) + ":" +
                             num::CutTo(num::FormatFixed(ab.thickness[k], 10, 5), 10) + " " +
                             num::CutTo(num::FormatFixed(st.materials[k].density, 6, 3), 6);
    m.OutTextXY(1, 2 * k * ch, line);
  }

  m.SetColor(15);
  FullViewPort(s);
  const int h = ch / 2;
  m.SetViewPort(33 * cw, 14 * ch - h, 53 * cw, 14 * ch - h + ch, true);
  m.ClearViewPort();
  m.OutTextXY(0, 0, ab.unitsLabel + "   g/cm^3");
  FullViewPort(s);

  ab.maxThickness = 0;
  for (int k = 1; k <= st.materialCount; ++k) {
    if (ab.maxThickness < ab.thickness[k]) ab.maxThickness = ab.thickness[k];
  }
  if (ab.maxThickness == 0) ab.maxThickness = 1;
}

void DrawArrangementPanel(Session& s) {
  pc::Machine& m = s.m;
  const CalcState& st = s.state;
  const int cw = st.screen.charWidth;
  const int ch = st.screen.charHeight;
  m.SetColor(10);
  m.SetViewPort(cw, st.screen.maxY - 5 * ch, 30 * cw, st.screen.maxY - 3 * ch, true);
  m.ClearViewPort();
  m.OutTextXY(0, 0, "Material's arrangment  ");
  m.SetColor(15);
  for (int k = 1; k <= st.materialCount; ++k) {
    m.OutTextXY(k * cw, ch, std::string("  ") + Digit(st.absorber.order[k]));
  }
  FullViewPort(s);
}

void AskArrangement(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  m.TextColor(4);
  OpenPanel(s, 2);
  for (int k = 1; k <= kMaxMaterials; ++k) st.absorber.order[k] = 0;

  m.TextColor(15);
  FlashPrompt(s, 1, 1, "Material's Arrangment ?");
  // The prompt fills the panel's width, so the cursor may already have wrapped;
  // the keys are echoed from the start of row 2 either way.
  m.GotoXY(1, 2);

  std::string keys;
  m.TextColor(14);
  for (;;) {
    const std::uint8_t key = m.ReadKey();
    if (keys.size() < kArrangementKeys) {
      keys += static_cast<char>(key);
      m.Write(static_cast<char>(key));
    }
    if (key == pc::ascii::kEnter) break;
  }
  std::erase(keys, ' ');

  for (int k = 1; k <= kMaxMaterials; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    int value = 0;
    if (i < keys.size() && keys[i] >= '0' && keys[i] <= '9') value = keys[i] - '0';
    if (value > st.materialCount) value = st.materialCount;
    st.absorber.order[k] = static_cast<std::int16_t>(value);
  }

  ClearPanel(s, 2);
  ShowEnergy(s);
  DrawArrangementPanel(s);
}

void AskThickness(Session& s) {
  AskPerMaterial(s, "Thickness-", [&s](int k, float value) {
    if (value < 0) return false;  // a layer cannot give energy back; 0 is no layer
    s.state.absorber.thickness[k] = value;
    return true;
  });
}

void AskDensity(Session& s) {
  AskPerMaterial(s, "Density-", [&s](int k, float value) {
    if (value <= 0) return false;  // the micrometre conversion divides by it
    s.state.materials[k].density = value;
    return true;
  });
}

}  // namespace ravost
