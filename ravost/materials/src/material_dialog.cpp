#include "ravost/material_dialog.h"

#include <string>

#include "common/numfmt.h"
#include "ravost/physics/elements.h"
#include "ravost/output/tab_format.h"
#include "ravost/panels.h"
#include "ravost/stopping.h"

namespace ravost {
namespace {

constexpr int kUnknownSymbol = 105;       // the "XX" entry of the symbol table
constexpr int kLargestNamedZ = 104;
constexpr double kLightestA = 1;    // mass numbers of an element, u
constexpr double kHeaviestA = 500;

// Moves the cursor `n` columns back on its row.
void Back(pc::Machine& m, int n) { m.GotoXY(m.WhereX() - n, m.WhereY()); }

}  // namespace

std::string ElementLabel(float proportion, int z) {
  return tab::ElementLabel(proportion, physics::ElementSymbol(z > kLargestNamedZ ? kUnknownSymbol : z));
}

void DefineMaterial(Session& s, int m) {
  pc::Machine& ma = s.m;
  Material& mat = s.state.materials[m];

  ClearPanel(s, 1);
  ma.TextColor(4);
  OpenPanel(s, 1);
  ma.TextColor(14);

  mat.density = kDefinedDensity;
  mat.label = s.state.emptyLabel;

  // Element count, asked again at row 1 until a count of at least 1 is read.
  std::int16_t count = 0;
  for (;;) {
    ma.GotoXY(1, 1);
    ma.Write("Number elements(1-");
    ma.WriteInt(kMaxElements);
    ma.Write(") in material-");
    ma.WriteInt(m);
    ma.Write(":  ");
    Back(ma, 2);
    const bool ok = ma.ReadInt(count) == num::ReadStatus::Ok;
    ma.ReadLn();
    if (ok && count >= 1) break;
  }
  if (count > kMaxElements) count = kMaxElements;
  mat.elementCount = count;

  // State: only the first character of the reply counts.
  ma.Write("Gaseous state Y/N ?:");
  std::string reply;
  ma.ReadText(reply, 255);
  ma.ReadLn();
  const bool gaseous = !reply.empty() && (reply[0] == 'Y' || reply[0] == 'y');
  ma.TextBackground(0);
  ma.GotoXY(23, 2);
  ma.Write("material-");
  ma.WriteInt(m);
  ma.Write(gaseous ? " Gas" : " Solid");
  ma.WriteLn();
  mat.solid = gaseous ? 0 : 1;

  // One line per element: proportion, Z, A.
  for (int i = 1; i <= count; ++i) {
    double proportion = 0;
    std::int16_t z = 0;
    double a = 0;
    for (;;) {
      ma.GotoXY(1, i + 2);
      ma.Write("Mass fraction,Z,A ");
      ma.WriteInt(i);
      ma.Write("-element :        ");
      Back(ma, 8);
      bool ok = ma.ReadReal(proportion) == num::ReadStatus::Ok;
      ok = ok && ma.ReadInt(z) == num::ReadStatus::Ok;
      ok = ok && ma.ReadReal(a) == num::ReadStatus::Ok;
      ma.ReadLn();
      // The sums of PrepareMaterial need positive proportions, Z and A, also once
      // they are stored in single precision; mass numbers beyond any nucleus are no
      // element.
      if (ok && ValidElement(proportion, z, a)) break;
    }
    ElementEntry& e = mat.elements[i];
    e.proportion = static_cast<float>(proportion);
    e.z = z;
    e.a = static_cast<float>(a);
  }
  CompleteMaterial(mat, gaseous);
}

void CompleteMaterial(Material& mat, bool gaseous) {
  std::string label;
  for (int i = 1; i <= mat.elementCount; ++i) {
    const ElementEntry& e = mat.elements[i];
    label = num::CutTo(label + ElementLabel(e.proportion, e.z), kLabelLength);
  }
  mat.label = tab::MaterialLabel(label, gaseous);
  mat.solid = gaseous ? 0 : 1;
  PrepareMaterial(mat, gaseous);
}

bool ValidElement(double proportion, int z, double a) {
  return z >= 1 && FitsFloat(proportion) && FitsFloat(a) && static_cast<float>(proportion) > 0 &&
         a >= kLightestA && a <= kHeaviestA;
}

}  // namespace ravost
