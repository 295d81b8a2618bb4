#include <string>

#include "ravost/records.h"
#include "ravost/shell.h"
#include "ravost/table_file.h"

namespace ravost {

const std::string_view kBanner = "Ranges, stopping powers and energy losses of ions   RAVOST";

int StartUp(pc::Machine& machine) {
  CalcState state;
  PosixTableFileSystem files;
  return StartUp(machine, state, files);
}

int StartUp(pc::Machine& machine, CalcState& state, TableFileSystem& files) {
  Session s(machine, state, files);
  return StartUp(s);
}

int StartUp(Session& s) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;

  st.omega = 250;
  st.emptyLabel.clear();
  for (Material& mat : st.materials) mat.label = st.emptyLabel;

  m.TextMode(pc::kTextModeC80);
  m.Window(1, 1, 80, 25);
  m.TextBackground(0);
  m.TextColor(7);
  m.ClrScr();
  m.Window(1, 1, 80, 25);
  m.GotoXY(10, 12);
  m.Write(kBanner);

  if (!s.startSetup) {
    m.GotoXY(1, 1);
    m.Write("Number of STOPPING materials(up to ");
    m.WriteInt(kMaxMaterials);
    m.Write("):");
    std::int16_t count = 0;
    if (m.ReadInt(count) != num::ReadStatus::Ok) count = 0;
    m.ReadLn();
    if (count > kMaxMaterials) count = kMaxMaterials;
    if (count < 0) count = 0;
    st.materialCount = count;
  }

  st.zIon = 2;
  st.aIon = 4;
  st.eInput = 50;
  UpdateProjectile(st);

  st.menuIndex = 0;
  st.absorber.unitsLabel = "[ mg/cm^2]";
  st.absorber.unitsMicrometre = false;
  if (s.startSetup) ApplySetup(*s.startSetup, st);

  RunMainScreen(s);
  return 0;
}

}  // namespace ravost
