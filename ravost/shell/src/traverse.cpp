#include "ravost/traverse.h"

#include <cmath>

#include "common/numfmt.h"
#include "ravost/panels.h"
#include "ravost/residual.h"
#include "ravost/stopping.h"

namespace ravost {
namespace {

// Band edges as fractions of the screen height, rounded halves to even.
std::int16_t BandRow(int height, int numerator, int denominator) {
  return Pixel(std::nearbyint(static_cast<double>(height) * numerator / denominator));
}

}  // namespace

std::string EnergyText(float energy) {
  std::string text = num::FormatFixed(energy, 7, 2);
  RemoveBlanks(text);
  return text;
}

void DrawTraversePanel(Session& s) {
  pc::Machine& m = s.m;
  const CalcState& st = s.state;
  TraversePanel& b = s.band;
  const int X = st.screen.maxX;
  const int Y = st.screen.maxY;

  const std::string energy = EnergyText(st.eInput);
  b.top = BandRow(Y + 1, 3, 7);
  b.bottom = BandRow(Y + 1, 5, 7);
  b.middle = BandRow(Y + 1, 18, 35);
  const std::string label = st.ionName + "   --->";
  b.labelWidth = Pixel(m.TextWidth(label));
  b.arrowY = Pixel(b.middle + m.TextHeight(">") / 2 - 1);
  b.numberWidth = Pixel(m.TextWidth(energy));
  b.scale = static_cast<float>((static_cast<long double>(X) - b.labelWidth - 6.0L * b.numberWidth) /
                               (5.0L * st.absorber.maxThickness));
  b.left = Pixel(b.numberWidth / 2 + b.labelWidth);
  b.digitHeight = Pixel(m.TextHeight("1"));

  m.SetViewPort(0, 0, X, Y, true);
  m.SetViewPort(0, b.top - b.digitHeight, X, b.bottom + b.digitHeight, true);
  m.ClearViewPort();
  m.SetViewPort(0, 0, X, Y, true);

  m.SetColor(15);
  m.OutTextXY(1, b.middle, label);
  m.OutTextXY(1, b.middle + 2 * m.TextHeight(energy), energy + " MeV");
  m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  m.SetColor(9);
  m.OutTextXY(1, b.bottom, "E res [Mev]");
  m.OutTextXY(1, b.top - m.TextHeight(energy), "E loss[Mev]");
}

void Traverse(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  TraversePanel& b = s.band;
  const int cw = st.screen.charWidth;
  const int ch = st.screen.charHeight;
  const int n = st.materialCount;

  DrawTraversePanel(s);
  m.SetColor(15);
  for (int i = 1; i <= n; ++i) {
    const int mat = st.absorber.order[i];
    if (mat < 1 || mat > n) continue;
    const float e = st.eInput;
    if (e <= 0) continue;
    const float thickness = st.absorber.thickness[mat];
    const bool solid = st.materials[mat].solid != 0;
    const float eRes = ResidualEnergy(st, e, thickness, mat, s.speaker);

    const int right = Pixel(b.left + RoundPixel(static_cast<long double>(b.scale) * thickness) + 1);
    m.SetFillStyle(solid ? pc::kSolidFill : pc::kCloseDotFill, 2);
    m.Bar(b.left, b.top, right, b.bottom);

    const std::string label(1, Digit(mat));
    const int c = (b.left + right) / 2;
    m.SetFillStyle(pc::kSolidFill, 0);
    m.Bar(c - 1, b.top + ch - 1, c + cw, b.top + 2 * ch + 1);
    m.OutTextXY(c, b.top + ch, label);

    if (eRes > 0) {
      m.Line(b.labelWidth, b.arrowY, right + b.numberWidth, b.arrowY);
      m.OutTextXY(right + b.numberWidth, b.middle, ">");
      m.OutTextXY(right + 2, b.bottom + 2, EnergyText(eRes));
    } else {
      float range = 0, stopping = 0, rel = 0;
      Stopping(st, e / st.aIon, mat, range, stopping, rel);
      m.Line(b.labelWidth, b.arrowY, b.left, b.arrowY);
      m.SetColor(solid ? 0 : 4);
      const int p = Pixel(b.left + RoundPixel(static_cast<long double>(b.scale) * range));
      m.Line(b.left, b.arrowY, p, b.arrowY);
      m.SetLineStyle(pc::kSolidLn, 1, pc::kThickWidth);
      m.Line(p, b.middle, p, b.middle + ch);
      m.SetColor(4);
      m.OutTextXY(right + 2, b.bottom + 1, "Stop in " + label);
    }

    m.SetColor(15);
    const std::string loss = EnergyText(e - eRes);
    m.OutTextXY(b.left, b.top - m.TextHeight(loss), loss);

    st.eInput = eRes;
    b.left = Pixel(right + b.numberWidth);
    b.bottom = Pixel(b.bottom - b.digitHeight);
  }
  ShowEnergy(s);
}

}  // namespace ravost
