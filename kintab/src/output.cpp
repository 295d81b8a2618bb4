// Header block and table rows.

#include "kintab/output.h"

#include "common/numfmt.h"

namespace kintab {
namespace {

using num::FormatFixed;

// I(w): rounded to the nearest whole number, halves to even.
std::string I(double value, int width) { return num::FormatRoundEven(value, width); }
// F(w, d): fixed form.
std::string F(double value, int width, int decimals) {
  return FormatFixed(value, width, decimals);
}

const std::string kRule(56, '-');

bool Line(LineSink& sink, std::string_view text) { return sink.Write(text) && sink.EndLine(); }

void Pause(const Output& out) {
  std::uint8_t key = 0;
  out.keys->ReadKey(key);  // the key's value is not used; at end of input nothing waits
}

}  // namespace

std::array<std::string, 10> HeaderLines(const ReactionInput& in, const RatioKinematics& k) {
  std::array<std::string, 10> lines;
  lines[0] = " E1=" + F(in.E1, 6, 1) + "   M1=" + I(in.M1, 4) + "    M2=" + I(in.M2, 4) +
             "   Q=" + F(k.Q, 6, 3) + "   Z=" + I(in.Z, 4) + "   A=" + I(in.A, 4);
  lines[1] = " E11=" + F(k.E11, 7, 2) + "  M3=" + F(k.M3, 7, 1) + "  M4=" + F(k.M4, 7, 1) +
             "  E31=" + F(k.E31, 7, 2) + "  E41=" + F(k.E41, 7, 2);
  lines[2] = " TKES=" + F(k.TKES, 7, 2) + "  TKER=" + F(k.TKER, 7, 2) + "  K3=" + F(k.K3, 7, 5) +
             "  K4=" + F(k.K4, 7, 5);
  lines[3] = std::string(23, ' ') + "R=" + F(k.R, 5, 2);
  lines[4] = "";
  lines[5] = kRule;
  lines[6] = ":" + std::string(54, ' ') + ":";
  lines[7] = ": TET3  :   E3      :   TET4  :     E4     :    TET31  :";
  lines[8] = ":       :           :         :            :           :";
  lines[9] = kRule;
  return lines;
}

std::string RowText(const TableRow& row) {
  static const std::string kSeparator = "   :   ";
  return F(row.TET3, 6, 1) + F(row.E3, 11, 2) + kSeparator + F(row.TET4, 5, 1) +
         F(row.E4, 11, 2) + kSeparator + F(row.TET31, 5, 1);
}

bool WriteHeader(const Output& out, const ReactionInput& in, const RatioKinematics& k) {
  if (!out.terminal->EndLine()) return false;  // the terminal gets it on either device
  for (const std::string& line : HeaderLines(in, k)) {
    if (!Line(out.Device(), line)) return false;
  }
  if (out.device == OutputDevice::Terminal) Pause(out);
  return true;
}

bool WriteRow(const Output& out, const TableRow& row) {
  if (!Line(out.Device(), RowText(row))) return false;
  if (out.device == OutputDevice::Terminal) Pause(out);
  return true;
}

bool WriteEndOfFirstSweep(const Output& out) { return out.Device().EndLine(); }

bool WriteEndOfSecondSweep(const Output& out) { return Line(out.Device(), "\f"); }

}  // namespace kintab
