#include "ravost/range_table.h"

#include <memory>
#include <string>

#include "ravost/panels.h"
#include "ravost/stopping.h"
#include "ravost/table_file.h"

namespace ravost {
namespace {

constexpr std::uint8_t kWriteKey = 17;  // second code of Alt-W, also Ctrl-Q
constexpr int kErrorToneHz = 500;
constexpr int kErrorToneMs = 1000;

// One page of the grid: 12 rows from the session's tableEnergy on, each handed to
// `emit` as its row text; then the step grows for the next page.
template <class Emit>
void TablePage(Session& s, int mat, Emit emit) {
  for (int row = 0; row < kRowsPerPage; ++row) {
    float range = 0, stopping = 0, rel = 0;
    Stopping(s.state, s.tableEnergy, mat, range, stopping, rel);
    emit(TableRow(s.tableEnergy, range, stopping, rel));
    s.tableEnergy += s.tableStep;
  }
  s.tableStep *= kStepFactor;
}

}  // namespace

std::string TableHeader(const CalcState& state, bool cutOmega) {
  return tab::Header(state.omega, state.absorber.unitsMicrometre, cutOmega);
}

std::string TableRow(float energy, float range, float stopping, float rel) {
  return tab::Row(energy, range, stopping, rel);
}

void TabulateMaterial(Session& s) {
  pc::Machine& m = s.m;
  const CalcState& st = s.state;
  std::int16_t mat = AskMaterialNumber(s, "Material [1-5] ? :");
  if (mat < 1 || mat > st.materialCount) mat = st.materialCount;

  const int maxX = st.screen.maxX;
  const int maxY = st.screen.maxY;
  const int ch = st.screen.charHeight;
  m.SetViewPort(0, 0, maxX, maxY, true);
  pc::Image under;
  m.GetImage(1, 20 * ch, maxX - 70, maxY - 12 * ch, under);
  ShowRangeTable(s, mat);
  m.PutImage(1, 20 * ch, under, pc::kCopyPut);
}

void ShowRangeTable(Session& s, int mat) {
  pc::Machine& m = s.m;
  CalcState& st = s.state;
  m.Window(1, 1, 80, 25);
  s.tableEnergy = kTableStart;
  s.tableStep = kTableStart;

  m.TextColor(2);
  m.Window(1, 11, 71, 24);
  m.GotoXY(55, 4);
  m.Write(" Alt W :");
  m.WriteLn();
  m.GotoXY(55, 5);
  m.Write(" write to file");
  m.WriteLn();

  m.GotoXY(2, 14);
  m.Write("Any key to continue;");
  m.TextColor(10);
  m.Write(" Esc-Quit; ");
  m.TextColor(12);
  m.Write(st.ionName + " in " + st.materials[mat].label);
  m.TextColor(7);

  for (;;) {
    m.GotoXY(1, 1);
    m.TextBackground(0);
    m.TextColor(7);
    if (s.tableEnergy <= kTableLimit) {
      m.Write(TableHeader(st, false));
      m.WriteLn();
      TablePage(s, mat, [&m](const std::string& row) {
        m.Write(row);
        m.WriteLn();
      });
    }
    st.lastKey = m.ReadKey();
    if (st.lastKey == kWriteKey) {
      WriteRangeTable(s, mat);
      return;
    }
    if (st.lastKey == pc::ascii::kEsc) return;
  }
}

void WriteRangeTable(Session& s, int mat) {
  pc::Machine& m = s.m;
  const CalcState& st = s.state;
  m.Window(1, 1, 80, 25);
  m.Window(54, 11, 71, 24);
  m.GotoXY(1, 6);
  m.TextColor(12);
  m.Write(" File name :");
  m.WriteLn();
  m.GotoXY(1, 7);
  std::string name;
  m.ReadText(name, kFileNameLength);
  m.ReadLn();
  if (name.empty()) name = st.ionName + ".tab";

  std::unique_ptr<TableFile> file = s.files.Create(name);
  if (!file) {
    ReportFileNameError(s);
    return;
  }

  file->WriteLine(tab::Title(st.ionName, st.materials[mat].label));
  file->WriteLine(TableHeader(st, true));
  s.tableEnergy = kTableStart;
  s.tableStep = kTableStart;
  bool failed = false;
  auto report = [&m, &failed] {
    m.Write(kWritingError);
    m.WriteLn();
    failed = true;
  };
  do {
    TablePage(s, mat, [&file, &report](const std::string& row) {
      file->WriteLine(row);
      if (file->CheckError()) report();
    });
  } while (s.tableEnergy <= kTableLimit);
  file->Close();
  if (file->CheckError() && !failed) report();
  if (failed) HoldWriteError(s);
}

void ReportFileNameError(Session& s) {
  pc::Machine& m = s.m;
  m.Sound(kErrorToneHz);
  m.Write("Error file-name !!!");
  m.WriteLn();
  m.Delay(kErrorToneMs);
  m.NoSound();
}

void HoldWriteError(Session& s) {
  pc::Machine& m = s.m;
  m.Sound(kErrorToneHz);
  m.Delay(kErrorToneMs);
  m.NoSound();
  s.state.lastKey = m.ReadKey();
  if (s.state.lastKey == 0) s.state.lastKey = m.ReadKey();  // the whole of an extended key
}

}  // namespace ravost
