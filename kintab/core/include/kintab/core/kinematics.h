// Non-relativistic two-body reaction kinematics: a projectile of mass M1 and laboratory
// energy E1 on a target of mass M2 at rest; the system splits into body 3 and body 4
// with M3 / M4 = R and M3 + M4 = M1 + M2. Pure functions on plain records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kintab {

// The five-decimal value used for every conversion between degrees and radians and
// for the reflection PI - a of the centre-of-mass angle. It is deliberately not the
// full-precision pi: the tables are defined with it.
constexpr double PI = 3.14159;

constexpr int kMaxRatios = 10;

// Most rows one sweep of the laboratory angle may give (a smaller step is refused).
constexpr int kMaxRowsPerSweep = 100000;

// 1 - c^2 above -kRoundingSine for the cosine c of the centre-of-mass angle is taken
// as 0: a rounding of |c| = 1, not a missing solution.
constexpr double kRoundingSine = 1e-12;

// The parameters of one calculation, as typed in the dialogue.
struct ReactionInput {
  std::int16_t N = 0;    // number of mass ratios, at most kMaxRatios
  double E1 = 0;         // MeV, laboratory kinetic energy of the projectile
  double M1 = 0;         // projectile mass (any one mass unit)
  double M2 = 0;         // target mass, target at rest
  std::int16_t PrQ = 0;  // 0: no energy release, 1: Z, A systematics, -1: typed Qgg
  double Z = 0;          // charge number of the splitting system
  double A = 0;          // mass number of the splitting system
  double step = 0;       // degrees, step of the laboratory angle TET3
  double Qgg = 0;        // MeV, reaction Q value (PrQ = -1 only)
  std::array<double, kMaxRatios + 1> R{};  // R[1] .. R[N]: mass ratios M3/M4; R[0] unused
};

// The centre-of-mass quantities of one mass ratio.
struct RatioKinematics {
  double R = 0;       // M3 / M4
  double E11 = 0;     // MeV, centre-of-mass kinetic energy before the reaction
  double M3 = 0;      // mass of body 3
  double M4 = 0;      // mass of body 4
  double TKES = 0;    // MeV, total kinetic energy from the Z, A formula (PrQ = 1 only)
  double TKER = 0;    // MeV, centre-of-mass kinetic energy of the outgoing pair
  double Q = 0;       // MeV, Q value used for this ratio
  double E31 = 0;     // MeV, centre-of-mass kinetic energy of body 3
  double E41 = 0;     // MeV, centre-of-mass kinetic energy of body 4
  double V31 = 0;     // centre-of-mass speed of body 3, sqrt(MeV / mass unit)
  double V41 = 0;     // centre-of-mass speed of body 4, sqrt(MeV / mass unit)
  double VCM = 0;     // laboratory speed of the centre of mass, sqrt(MeV / mass unit)
  double K3 = 0;      // VCM / V31
  double K4 = 0;      // VCM / V41
  double TETMAX = 0;  // degrees, upper limit of the laboratory angle of body 3
};

// One line of the angle table.
struct TableRow {
  double TET3 = 0;   // degrees, laboratory angle of body 3
  double E3 = 0;     // MeV, laboratory kinetic energy of body 3
  double TET4 = 0;   // degrees, laboratory angle of body 4, 0 .. 180
  double E4 = 0;     // MeV, laboratory kinetic energy of body 4
  double TET31 = 0;  // degrees, centre-of-mass angle of body 3, 0 .. 180
};

RatioKinematics ComputeRatioKinematics(double E1, double M1, double M2, int PrQ, double Z,
                                       double A, double Qgg, double R);
RatioKinematics ComputeRatioKinematics(const ReactionInput& in, double R);

// The row for laboratory angle TET3 (degrees) on branch SGN (+1: larger E3, -1: smaller
// E3), or nothing when that angle has no solution.
std::optional<TableRow> ComputeRow(const RatioKinematics& k, double E1, double TET3, int SGN);

// Receives each row of a sweep; returning false stops the sweep (a failed write).
using RowSink = std::function<bool(const TableRow&)>;

// TET3 = 0, step, 2 step, ... as a running sum while TET3 <= TETMAX; every row that
// exists goes to `sink`. Returns false when the sink stopped the sweep.
bool SweepAngles(const RatioKinematics& k, double E1, double step, int SGN,
                 const RowSink& sink);

// Domain checks. Each returns an empty text when the values are usable, otherwise a
// message naming the value and what is allowed.
// The eight numbers of the first prompt (N, E1, M1, M2, PrQ, Z, A, step).
std::string CheckParameters(const ReactionInput& in);
// Qgg, when PrQ = -1 (the first eight numbers already checked).
std::string CheckQgg(const ReactionInput& in);
// Mass ratio number `index` with value R: positive, every derived quantity and table
// value finite (the message names the first that is not), and at most
// kMaxRowsPerSweep rows per sweep.
std::string CheckRatio(const ReactionInput& in, int index, double R);

// A double as the shortest text that reads back to the same value ("0.0609", "-1e+400").
std::string ShortText(double value);

}  // namespace kintab
