#include <algorithm>

#include "ravost/absorber_panels.h"
#include "ravost/panels.h"
#include "ravost/shell.h"
#include "ravost/stopping.h"

namespace ravost {
namespace {

constexpr int kLargestZ = 105;  // the element symbols end here

}  // namespace

void AskIon(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  m.TextColor(4);
  OpenPanel(s, 2);
  const int row = std::clamp<int>(st.materialCount, 1, 5);
  std::int16_t z = 0, a = 0;
  for (;;) {
    FlashPrompt(s, 1, row, "Zion Aion:");
    m.TextColor(14);
    bool ok = m.ReadInt(z) == num::ReadStatus::Ok;
    ok = ok && m.ReadInt(a) == num::ReadStatus::Ok;
    m.ReadLn();
    // An ion for which the current energy would lie beyond the range fit is refused
    // like a malformed line, as is an energy beyond it in AskEnergy.
    if (ok && z >= 1 && z <= kLargestZ && a >= 1 && WithinFitRange(st.eInput, a)) break;
  }
  st.zIon = z;
  st.aIon = a;
  ClearPanel(s, 2);
  ShowEnergy(s);
  UpdateProjectile(st);
  MarkMenuItem(s);
}

void AskEnergy(Session& s) {
  pc::Machine& m = s.m;
  m.TextColor(4);
  OpenPanel(s, 2);
  m.GotoXY(1, 6);
  double e = 0;
  for (;;) {
    FlashPrompt(s, 1, 6, "Einput :         ");
    m.TextColor(14);
    m.GotoXY(9, 6);
    const bool ok = m.ReadReal(e) == num::ReadStatus::Ok;
    m.ReadLn();
    // 0 is an ion at rest ("stopped"); below that is no energy at all.
    if (ok && FitsFloat(e) && e >= 0 && WithinFitRange(e, s.state.aIon)) break;
  }
  s.state.eInput = static_cast<float>(e);
}

void AskOmega(Session& s) {
  pc::Machine& m = s.m;
  m.TextColor(4);
  OpenPanel(s, 2);
  double omega = 0;
  for (;;) {
    FlashPrompt(s, 1, 1, "Omega [ev]:");
    m.TextColor(14);
    const bool ok = m.ReadReal(omega) == num::ReadStatus::Ok;
    m.ReadLn();
    // REL takes the logarithm of the cut-off: 0 and below have no REL.
    if (ok && FitsFloat(omega) && static_cast<float>(omega) > 0) break;
  }
  s.state.omega = static_cast<float>(omega);
  ClearPanel(s, 2);
  ShowEnergy(s);
}

void ToggleUnits(Session& s) {
  CalcState& st = s.state;
  AbsorberStack& ab = st.absorber;
  ab.unitsMicrometre = !ab.unitsMicrometre;
  for (int i = 1; i <= st.materialCount; ++i) {
    const long double t = ab.thickness[i];
    const long double rho = st.materials[i].density;
    ab.thickness[i] = static_cast<float>(ab.unitsMicrometre ? 10.0L * t / rho : 0.1L * t * rho);
  }
  ab.unitsLabel = ab.unitsMicrometre ? "[  mkm   ]" : "[ mg/cm^2]";
  DrawThicknessPanel(s);
}

}  // namespace ravost
