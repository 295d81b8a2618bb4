#include "ravost/panels.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <string>

#include "common/numfmt.h"
#include "ravost/records.h"

namespace ravost {
namespace {

constexpr PanelWindow kPanel1{2, 2, 53, 8};
constexpr PanelWindow kPanel2{56, 2, 78, 8};
constexpr PanelWindow kPanel5{39, 2, 53, 8};

// Code page 437 single-line box characters.
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomRight = static_cast<char>(217);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);

constexpr int kHiddenMs = 100;
constexpr int kShownMs = 250;

}  // namespace

std::int16_t Pixel(long double value) {
  if (std::isnan(value)) return 0;
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

std::int16_t RoundPixel(long double value) {
  if (std::isnan(value)) return 0;
  return Pixel(std::round(value));
}

bool FitsFloat(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

const PanelWindow& PanelWindows(int n) {
  switch (n) {
    case 1: return kPanel1;
    case 5: return kPanel5;
    default:
      assert(n == 2);
      return kPanel2;
  }
}

void DrawFrame(Session& s, int left, int top, int right, int bottom) {
  pc::Machine& m = s.m;
  const std::string line(static_cast<std::size_t>(std::max(0, right - left - 1)), kHorizontal);
  m.GotoXY(left, top);
  m.Write(kTopLeft);
  m.Write(line);
  m.Write(kTopRight);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    m.GotoXY(left, r);
    m.Write(kVertical);
    m.GotoXY(right, r);
    m.Write(kVertical);
  }
  m.GotoXY(left, bottom);
  m.Write(kBottomLeft);
  m.Write(line);
  m.Write(kBottomRight);
}

void OpenPanel(Session& s, int n) {
  const PanelWindow& p = PanelWindows(n);
  s.m.Window(1, 1, 80, 25);
  DrawFrame(s, p.left - 1, p.top - 1, p.right + 1, p.bottom + 1);
  s.m.Window(p.left, p.top, p.right, p.bottom);
}

void ClearPanel(Session& s, int n) {
  const PanelWindow& p = PanelWindows(n);
  s.m.TextColor(0);
  s.m.Window(p.left, p.top, p.right, p.bottom);
  const int cells = (p.bottom - p.top + 1) * (p.right - p.left + 1);
  s.m.Write(std::string(static_cast<std::size_t>(cells), ' '));
}

void FlashPrompt(Session& s, int column, int row, std::string_view text) {
  pc::Machine& m = s.m;
  const std::string_view shown = text.substr(0, std::min(text.size(), kLabelLength));
  for (;;) {
    m.GotoXY(column, row);
    m.TextColor(0);
    m.Write(shown);
    m.Delay(kHiddenMs);
    m.GotoXY(column, row);
    m.TextColor(15);
    m.SetColor(15);
    m.Write(shown);
    m.Delay(kShownMs);
    if (m.KeyPressed()) return;
  }
}

std::int16_t AskMaterialNumber(Session& s, std::string_view prompt) {
  pc::Machine& m = s.m;
  m.TextColor(4);
  OpenPanel(s, 2);
  std::int16_t number = 0;
  for (;;) {
    FlashPrompt(s, 1, 1, prompt);
    m.TextColor(14);
    const bool ok = m.ReadInt(number) == num::ReadStatus::Ok;
    m.ReadLn();
    if (ok) break;
  }
  ClearPanel(s, 2);
  ShowEnergy(s);
  return number;
}

void ShowEnergy(Session& s) {
  pc::Machine& m = s.m;
  m.TextColor(4);
  OpenPanel(s, 2);
  m.TextColor(14);
  m.GotoXY(1, 6);
  m.Write("Einput :          ");
  m.TextColor(15);
  m.GotoXY(9, 6);
  m.Write(num::FormatFixed(s.state.eInput, 7, 2));
}

}  // namespace ravost
