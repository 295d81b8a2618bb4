// kintab reaction and kintab ratios: arguments to values, the cores' answers to tables,
// the tables through the project's output writer.

#include "kintab/commands.h"

#include <charconv>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include <unistd.h>

#include "kintab/core/kinematics.h"
#include "kintab/core/reaction.h"
#include "kintab/output.h"
#include "common/output_file.h"
#include "kintab/quantities.h"
#include "ravost/data/nuclide_name.h"
#include "ravost/output/writer.h"

namespace kintab {
namespace {

namespace out = ravost::output;

std::string Num(double value, int digits = 6) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, value);
  return buf;
}

// Writes the whole output to standard output ("-") or, put in place only when complete,
// to the file; the exit status.
int Emit(const std::string& path, const std::string& bytes, std::ostream& errors) {
  std::string error;
  if (path == "-") {
    std::size_t done = 0;
    while (done < bytes.size() && error.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error = std::string("cannot write to standard output: ") + std::strerror(errno);
      else done += static_cast<std::size_t>(n);
    }
  } else {
    outfile::WriteWholeFile(path, bytes, error);
  }
  if (error.empty()) return kCommandOk;
  errors << "kintab: " << error << "\n";
  return kCommandOutput;
}

out::Format OutputFormat(const std::string& name) {
  try {
    const out::Format f = out::ParseFormat(name);
    if (f == out::Format::Tab) throw std::invalid_argument("");
    return f;
  } catch (const std::invalid_argument&) {
    throw ArgumentError("--format " + name + " is not a format of kintab (use text, csv, tsv, json or jsonl)");
  }
}

// ---------------------------------------------------------------------------------------
// kintab reaction

Reaction ReadReaction(const ReactionArgs& a, double& beamTotal) {
  ReactionOptions options;
  options.allowUnbound = a.allowUnbound;
  if (!a.excitation.empty()) options.residualExcitation = ReadEnergy(a.excitation, "--excitation");
  if (!a.ejectileExcitation.empty())
    options.ejectileExcitation = ReadEnergy(a.ejectileExcitation, "--ejectile-excitation");
  if (!a.q.empty()) options.q = ReadSignedEnergy(a.q, "--q");
  const bool named = !a.projectile.empty() || !a.target.empty() || !a.ejectile.empty() ||
                     !a.residual.empty();
  if (a.reaction.empty() == !named || (named && (a.projectile.empty() || a.target.empty() ||
                                                 a.ejectile.empty())))
    throw ArgumentError("give the reaction as REACTION (\"12C(d,p)13C\") or as --projectile, --target "
                     "and --ejectile (with --residual if you like), not both");
  Reaction r;
  try {
    r = named ? MakeReaction(a.projectile, a.target, a.ejectile, a.residual, options)
              : ParseReaction(a.reaction, options);
  } catch (const Error& e) {
    throw ArgumentError(e.what());
  }
  if (a.energy.empty()) throw ArgumentError("--energy is required: the beam energy, e.g. --energy 15MeV");
  beamTotal = ReadBeamEnergy(a.energy, r.projectile.a, "--energy");
  return r;
}

void AddReactionMeta(out::Meta& meta, const Reaction& r, const TwoBody& k, Mechanics mechanics) {
  const CentreOfMass& cm = k.cm();
  meta.Add("reaction", r.Notation());
  meta.Add("mechanics", std::string(MechanicsName(mechanics)));
  meta.Add("beam_energy_MeV", cm.beamEnergy);
  meta.Add("Q_ground_state_MeV", r.groundStateQ);
  meta.Add("Q_typed", r.qTyped);
  meta.Add("ejectile_excitation_MeV", r.ejectileExcitation);
  meta.Add("residual_excitation_MeV", r.residualExcitation);
  meta.Add("Q_MeV", r.Q());
  meta.Add("threshold_MeV", cm.threshold);
  for (const auto& [key, n, m] : {std::tuple{"projectile", &r.projectile, r.m1},
                                  {"target", &r.target, r.m2},
                                  {"ejectile", &r.ejectile, r.m3},
                                  {"residual", &r.residual, r.m4}}) {
    meta.Add(std::string(key), ravost::data::NuclideLabel(n->z, n->a));
    meta.Add(std::string(key) + "_mass_MeV", m);
  }
  meta.Add("cm_energy_before_MeV", cm.incomingCmEnergy);
  meta.Add("cm_energy_after_MeV", cm.outgoingCmEnergy);
  meta.Add("ejectile_cm_energy_MeV", cm.ejectileCmEnergy);
  meta.Add("residual_cm_energy_MeV", cm.residualCmEnergy);
  meta.Add("cm_momentum_MeV_c", cm.cmMomentum);
  meta.Add("beta_cm", cm.betaCm);
  meta.Add("ejectile_two_branches", cm.ejectileTwoBranches);
  meta.Add("ejectile_max_angle_deg", cm.maxEjectileAngle);
  meta.Add("recoil_max_angle_deg", cm.maxRecoilAngle);
  meta.Add("masses", std::string(MassSource()));
  for (std::size_t i = 0; i < r.notes.size(); ++i) meta.Add("note_" + std::to_string(i + 1), r.notes[i]);
}

std::string ReactionTitle(const Reaction& r, const TwoBody& k, Mechanics mechanics) {
  std::string t = r.Notation();
  if (r.ejectileExcitation > 0)
    t += ", " + ravost::data::NuclideLabel(r.ejectile.z, r.ejectile.a) + " at " + Num(r.ejectileExcitation) + " MeV";
  if (r.residualExcitation > 0)
    t += ", " + ravost::data::NuclideLabel(r.residual.z, r.residual.a) + " at " + Num(r.residualExcitation) + " MeV";
  t += ", beam " + Num(k.cm().beamEnergy) + " MeV, Q = " + Num(r.Q()) + " MeV, " +
       std::string(MechanicsName(mechanics));
  t += k.cm().ejectileTwoBranches ? ", " + r.ejectile.label + " within " + Num(k.cm().maxEjectileAngle) +
                                        " deg (two branches)"
                                  : "";
  return t;
}

int MissingMassCommand(const ReactionArgs& a, const Reaction& r, double beam, Mechanics mechanics,
                       out::Format format, std::ostream& errors) {
  if (a.angle.empty()) throw ArgumentError("--measured-energy needs --angle, the ejectile's laboratory angle");
  const double measured = ReadEnergy(a.measuredEnergy, "--measured-energy");
  const double angle = ReadAngle(a.angle, "--angle");
  const MissingMassResult mm = MissingMass(r, beam, measured, angle, mechanics);
  out::Table table{{"theta3", "deg"}, {"E3", "MeV"}, {"Ex4", "MeV"}, {"m4", "MeV"}};
  table.Add({angle, measured, mm.residualExcitation, mm.residualMass});
  out::Meta meta{.program = "kintab", .version = NT_VERSION, .command = "reaction",
                 .title = r.Notation() + ": missing mass at " + Num(beam) + " MeV, " +
                          std::string(MechanicsName(mechanics))};
  meta.Add("reaction", r.Notation());
  meta.Add("mechanics", std::string(MechanicsName(mechanics)));
  meta.Add("beam_energy_MeV", beam);
  meta.Add("Q_ground_state_MeV", r.groundStateQ);
  meta.Add("ejectile_excitation_MeV", r.ejectileExcitation);
  meta.Add("masses", std::string(MassSource()));
  if (!a.commandLine.empty()) meta.Add("command_line", a.commandLine);
  return Emit(a.output, out::Render(table, meta, format), errors);
}

int ReactionCommand(const ReactionArgs& a, std::ostream& errors) {
  const out::Format format = OutputFormat(a.format);
  double beam = 0;
  const Reaction r = ReadReaction(a, beam);
  const Mechanics mechanics = a.classical ? Mechanics::Classical : Mechanics::Relativistic;
  if (!a.measuredEnergy.empty()) return MissingMassCommand(a, r, beam, mechanics, format, errors);
  if (!a.angle.empty()) throw ArgumentError("--angle goes with --measured-energy; for a table use --angles");
  std::vector<double> angles;
  try {
    angles = ParseAngles(a.angles);
  } catch (const std::invalid_argument& e) {
    throw ArgumentError(std::string("--angles: ") + e.what());
  }
  const TwoBody k(r, beam, mechanics);

  out::Table table{{"theta3", "deg"},    {"branch", ""},        {"E3", "MeV"}, {"theta_cm", "deg"},
                   {"dOmega_cm/dOmega_lab", ""}, {"theta4", "deg"}, {"E4", "MeV"}};
  for (const KinematicPoint& p : k.Sweep(angles))
    table.Add({p.ejectileAngle, std::string(BranchName(p.branch)), p.ejectileEnergy, p.cmAngle,
               p.jacobian, p.recoilAngle, p.recoilEnergy});
  out::Meta meta{.program = "kintab", .version = NT_VERSION, .command = "reaction",
                 .title = ReactionTitle(r, k, mechanics)};
  AddReactionMeta(meta, r, k, mechanics);
  if (!a.commandLine.empty()) meta.Add("command_line", a.commandLine);
  if (table.size() == 0)
    errors << "kintab: no angle of " << a.angles << " has a solution: " << r.ejectile.label
           << " leaves within " << Num(k.cm().maxEjectileAngle) << " degrees\n";
  return Emit(a.output, out::Render(table, meta, format), errors);
}

// ---------------------------------------------------------------------------------------
// kintab ratios

// Collects the dialogue's result blocks as text with line feeds.
class StringSink : public LineSink {
 public:
  bool Write(std::string_view text) override {
    text_ += text;
    return true;
  }
  bool EndLine() override {
    text_ += '\n';
    return true;
  }
  std::string text_;
};

class NoKeys : public KeySource {
 public:
  bool ReadKey(std::uint8_t&) override { return false; }
};

int RatiosCommand(const RatiosArgs& a, std::ostream& errors) {
  const bool blocks = a.format == "blocks";
  const out::Format format = blocks ? out::Format::Text : OutputFormat(a.format);
  if (a.ratios.empty()) throw ArgumentError("--ratio is required: the mass ratio M3/M4, once per ratio");
  if (a.ratios.size() > static_cast<std::size_t>(kMaxRatios))
    throw ArgumentError("at most " + std::to_string(kMaxRatios) + " --ratio values can be tabulated");
  if (a.prq == -1 && !a.qgg) throw ArgumentError("--prq -1 needs --qgg, the Q value in MeV");
  if (a.prq != -1 && a.qgg) throw ArgumentError("--qgg is used only with --prq -1");

  ReactionInput in;
  in.N = static_cast<std::int16_t>(a.ratios.size());
  in.E1 = a.e1;
  in.M1 = a.m1;
  in.M2 = a.m2;
  in.PrQ = static_cast<std::int16_t>(a.prq);
  in.Z = a.z;
  in.A = a.a;
  in.step = a.step;
  in.Qgg = a.qgg.value_or(0);
  for (std::size_t i = 0; i < a.ratios.size(); ++i) in.R[i + 1] = a.ratios[i];
  // The dialogue's checks, in its order.
  std::string refused = CheckParameters(in);
  if (refused.empty() && in.PrQ == -1) refused = CheckQgg(in);
  for (int i = 1; refused.empty() && i <= in.N; ++i) refused = CheckRatio(in, i, in.R[i]);
  if (!refused.empty()) {
    errors << "kintab: " << refused << "\n";
    return kCommandRefused;
  }

  if (blocks) {
    // The dialogue's result blocks as it writes them to its printer, with line feeds.
    StringSink sink, terminal;  // the terminal's empty line before each block is left out
    NoKeys keys;
    const Output device{OutputDevice::Printer, &terminal, &sink, &keys};
    for (int i = 1; i <= in.N; ++i) {
      const RatioKinematics k = ComputeRatioKinematics(in, in.R[i]);
      WriteHeader(device, in, k);
      SweepAngles(k, in.E1, in.step, +1, [&](const TableRow& row) { return WriteRow(device, row); });
      WriteEndOfFirstSweep(device);
      if (k.K3 > 1) {
        SweepAngles(k, in.E1, in.step, -1, [&](const TableRow& row) { return WriteRow(device, row); });
        WriteEndOfSecondSweep(device);
      }
    }
    return Emit(a.output, sink.text_, errors);
  }

  out::Table table{{"R", ""},       {"branch", ""},   {"TET3", "deg"}, {"E3", "MeV"},
                   {"TET4", "deg"}, {"E4", "MeV"},    {"TET31", "deg"}};
  out::Meta meta{.program = "kintab", .version = NT_VERSION, .command = "ratios",
                 .title = "E1 = " + Num(in.E1) + " MeV, M1 = " + Num(in.M1) + ", M2 = " + Num(in.M2) +
                          ", PrQ = " + std::to_string(in.PrQ)};
  for (const auto& [key, value] : {std::pair{"E1_MeV", in.E1}, {"M1", in.M1}, {"M2", in.M2},
                                   {"PrQ", static_cast<double>(in.PrQ)}, {"Z", in.Z}, {"A", in.A},
                                   {"step_deg", in.step}, {"Qgg_MeV", in.Qgg}})
    meta.Add(key, value);
  for (int i = 1; i <= in.N; ++i) {
    const RatioKinematics k = ComputeRatioKinematics(in, in.R[i]);
    std::string n = "(";
    n += std::to_string(i);
    n += ')';
    for (const auto& [key, value] :
         {std::pair{"R", k.R}, {"E11", k.E11}, {"M3", k.M3}, {"M4", k.M4}, {"TKES", k.TKES},
          {"TKER", k.TKER}, {"Q", k.Q}, {"E31", k.E31}, {"E41", k.E41}, {"K3", k.K3},
          {"K4", k.K4}, {"TETMAX", k.TETMAX}})
      meta.Add(std::string(key) + n, value);
    for (int sgn : {+1, -1}) {
      if (sgn < 0 && !(k.K3 > 1)) break;
      SweepAngles(k, in.E1, in.step, sgn, [&](const TableRow& row) {
        table.Add({k.R, std::string(sgn > 0 ? "high" : "low"), row.TET3, row.E3, row.TET4, row.E4, row.TET31});
        return true;
      });
    }
  }
  if (!a.commandLine.empty()) meta.Add("command_line", a.commandLine);
  return Emit(a.output, out::Render(table, meta, format), errors);
}

template <typename F>
int Guarded(F&& run, std::ostream& errors) {
  try {
    return run();
  } catch (const ArgumentError& e) {
    errors << "kintab: " << e.what() << "\n";
    return kCommandUsage;
  } catch (const std::invalid_argument& e) {  // kintab::Error, ravost::Error
    errors << "kintab: " << e.what() << "\n";
    return kCommandRefused;
  }
}

}  // namespace

std::vector<double> ParseAngles(const std::string& text) {
  constexpr std::size_t kMaxAngles = 100000;
  std::vector<double> angles;
  const auto number = [&](std::string_view part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v))
      throw std::invalid_argument("\"" + std::string(part) + "\" is not a number of degrees");
    return v;
  };
  const auto add = [&](double v) {
    if (!(v >= 0 && v <= 180)) throw std::invalid_argument("the angle " + Num(v) + " lies outside 0..180 degrees");
    if (angles.size() >= kMaxAngles)
      throw std::invalid_argument("more than " + std::to_string(kMaxAngles) + " angles");
    angles.push_back(v);
  };
  std::string_view rest(text);
  if (rest.find_first_not_of(' ') == std::string_view::npos) throw std::invalid_argument("no angle given");
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const std::size_t c1 = part.find(':');
    if (c1 == std::string_view::npos) {
      add(number(part));
    } else {
      const std::size_t c2 = part.find(':', c1 + 1);
      if (c2 == std::string_view::npos || part.find(':', c2 + 1) != std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(part) + "\" is not first:last:step");
      const double first = number(part.substr(0, c1)), last = number(part.substr(c1 + 1, c2 - c1 - 1)),
                   step = number(part.substr(c2 + 1));
      if (!(step > 0)) throw std::invalid_argument("the step of \"" + std::string(part) + "\" must be positive");
      if (last < first) throw std::invalid_argument("\"" + std::string(part) + "\" runs backwards");
      if ((last - first) / step >= kMaxAngles)
        throw std::invalid_argument("\"" + std::string(part) + "\" gives more than " +
                                    std::to_string(kMaxAngles) + " angles");
      // Multiples of the step, the last angle included when a step meets it.
      const long count = static_cast<long>(std::floor((last - first) / step * (1 + 1e-12) + 1e-9));
      for (long i = 0; i <= count; ++i) add(std::min(first + static_cast<double>(i) * step, last));
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return angles;
}

int RunReaction(const ReactionArgs& args, std::ostream& errors) {
  return Guarded([&] { return ReactionCommand(args, errors); }, errors);
}

int RunRatios(const RatiosArgs& args, std::ostream& errors) {
  return Guarded([&] { return RatiosCommand(args, errors); }, errors);
}

}  // namespace kintab
