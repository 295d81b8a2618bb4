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
#include "kintab/experiment.h"
#include "kintab/output.h"
#include "common/charconv.h"
#include "common/output_file.h"
#include "kintab/quantities.h"
#include "ravost/data/elements.h"
#include "ravost/data/nuclide_name.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"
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

// The format asked for; without one, as the ravost commands choose: by the output file's
// extension, else aligned text on a terminal and CSV into a pipe or file.
out::Format OutputFormat(const std::string& name, const std::string& output) {
  if (name.empty()) {
    if (output == "-") return isatty(STDOUT_FILENO) ? out::Format::Text : out::Format::Csv;
    const std::size_t dot = output.rfind('.');
    if (dot != std::string::npos) {
      const std::string ext = output.substr(dot + 1);
      for (out::Format f : {out::Format::Csv, out::Format::Tsv, out::Format::Json, out::Format::Jsonl})
        if (ext == out::FormatName(f)) return f;
    }
    return out::Format::Text;
  }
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
    std::string why = e.what();
    if (why.find(" is unbound: ") != std::string::npos) why += " (--allow-unbound)";
    throw ArgumentError(why);
  }
  if (a.energy.empty()) throw ArgumentError("--energy is required: the beam energy, e.g. --energy 15MeV");
  beamTotal = ReadBeamEnergy(a.energy, r.projectile.a, "--energy");
  return r;
}

void AddReactionMeta(out::Meta& meta, const Reaction& r, double beam, const TwoBody& k, Mechanics mechanics) {
  const CentreOfMass& cm = k.cm();
  meta.Add("reaction", r.Notation());
  meta.Add("mechanics", std::string(MechanicsName(mechanics)));
  meta.Add("beam_energy_MeV", beam);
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

std::string ReactionTitle(const Reaction& r, double beam, const TwoBody& k, Mechanics mechanics) {
  std::string t = r.Notation();
  if (r.ejectileExcitation > 0)
    t += ", ejectile " + ravost::data::NuclideLabel(r.ejectile.z, r.ejectile.a) + " at " +
         Num(r.ejectileExcitation) + " MeV";
  if (r.residualExcitation > 0)
    t += ", " + ravost::data::NuclideLabel(r.residual.z, r.residual.a) + " at " + Num(r.residualExcitation) + " MeV";
  t += ", beam " + Num(beam) + " MeV, Q = " + Num(r.Q()) + " MeV, " +
       std::string(MechanicsName(mechanics));
  t += k.cm().ejectileTwoBranches ? ", " + r.ejectile.label + " within " + Num(k.cm().maxEjectileAngle) +
                                        " deg (two branches)"
                                  : "";
  return t;
}

// A layer as typed and what the matter layer made of it.
struct GivenLayer {
  std::string text;
  ravost::physics::Layer layer;
};

GivenLayer ReadLayer(const std::string& text, const std::string& option) {
  try {
    return {text, ravost::matter::ParseLayer(text)};
  } catch (const std::invalid_argument& e) {
    throw ArgumentError(option + ": " + e.what());
  }
}

// The material's provenance for the output's header: composition, density and I-value,
// and whether the text gave the density (a density or a pressure token).
out::MaterialInfo Describe(const GivenLayer& given, ravost::physics::Model model) {
  const ravost::physics::Material& m = given.layer.material;
  out::MaterialInfo info;
  info.name = m.name();
  info.phase = std::string(ravost::matter::PhaseName(m.spec().phase));
  const auto& components = m.spec().components;
  for (std::size_t k = 0; k < components.size(); ++k) {
    const ravost::data::ElementInfo* e = ravost::data::Element(components[k].z);
    info.elements.push_back({e ? std::string(e->symbol) : "Z" + std::to_string(components[k].z),
                             components[k].z, components[k].a, m.atomFractions()[k], m.massFractions()[k]});
  }
  info.density = m.density();
  std::string_view rest(given.text);
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const ravost::matter::QuantityKind kind = ravost::matter::KindOf(rest.substr(0, blank));
    info.densityGiven = info.densityGiven || kind == ravost::matter::QuantityKind::Density ||
                        kind == ravost::matter::QuantityKind::Pressure;
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  info.meanExcitation = ravost::physics::MeanExcitation(m, model);
  info.meanExcitationGiven = m.meanExcitationGiven();
  return info;
}

// The target and detectors of the command line; `used` false when none was given.
struct GivenSetup {
  bool used = false;
  Setup setup;
  std::optional<GivenLayer> target;
  std::vector<GivenLayer> detectors, recoilDetectors;
};

GivenSetup ReadSetup(const ReactionArgs& a) {
  GivenSetup g;
  try {
    g.setup.conditions = ravost::physics::Conditions(250.0, ravost::physics::ParseModel(a.model));
  } catch (const std::invalid_argument& e) {
    throw ArgumentError(std::string("--model: ") + e.what());
  }
  if (!a.targetLayer.empty()) {
    g.target = ReadLayer(a.targetLayer, "--target-layer");
    TargetSetup t{.layer = g.target->layer};
    if (!a.depth.empty()) {
      try {
        t.depth = ravost::matter::ArealThickness(ravost::matter::ParseThickness(a.depth), t.layer.material);
      } catch (const std::invalid_argument& e) {
        throw ArgumentError(std::string("--reaction-depth: ") + e.what());
      }
    }
    if (!a.tilt.empty()) t.tilt = ReadAngle(a.tilt, "--target-tilt");
    g.setup.target = t;
  } else if (!a.depth.empty() || !a.tilt.empty()) {
    throw ArgumentError("--reaction-depth and --target-tilt need --target-layer");
  }
  for (const std::string& d : a.detectors) g.detectors.push_back(ReadLayer(d, "--detector"));
  for (const std::string& d : a.recoilDetectors) g.recoilDetectors.push_back(ReadLayer(d, "--recoil-detector"));
  if (!g.recoilDetectors.empty() && !a.recoil) throw ArgumentError("--recoil-detector needs --recoil");
  for (const GivenLayer& d : g.detectors) g.setup.detectors.push_back(d.layer);
  for (const GivenLayer& d : g.recoilDetectors) g.setup.recoilDetectors.push_back(d.layer);
  g.setup.followRecoil = a.recoil;
  g.used = g.target || !g.detectors.empty() || a.recoil;
  return g;
}

// The columns of one particle followed out: its path in the target and the energy behind
// it, the energy left in each detector layer, what is left behind the stack and where it
// stopped.
struct PassageColumns {
  std::string body;  // "3" or "4"
  bool target = false;
  std::size_t detectors = 0;

  void Add(out::Table& t) const {
    if (target) {
      t.AddColumn({"path" + body, "mg/cm2"});
      t.AddColumn({"E" + body + "_exit", "MeV"});
    }
    for (std::size_t i = 1; i <= detectors; ++i) t.AddColumn({"dE" + body + "_" + std::to_string(i), "MeV"});
    if (detectors > 0) t.AddColumn({"E" + body + "_rest", "MeV"});
    t.AddColumn({"stop" + body, ""});
  }
  void Fill(std::vector<out::Value>& row, const Passage& p) const {
    if (target) {
      row.push_back(std::isfinite(p.targetPath) ? out::Value(p.targetPath) : out::Value());
      row.push_back(p.charged ? out::Value(p.behindTarget) : out::Value());
    }
    const auto& layers = p.detectors.layers;
    for (std::size_t i = 0; i < detectors; ++i)
      row.push_back(i < layers.size() ? out::Value(layers[i].loss) : out::Value());
    if (detectors > 0)
      row.push_back(p.charged && !p.stoppedInTarget ? out::Value(p.detectors.exitEnergy) : out::Value());
    std::string where;
    if (!p.charged) where = "neutral";
    else if (p.stoppedInTarget) where = "target";
    else if (p.detectors.stopped) where = "detector " + std::to_string(p.detectors.stopLayer + 1);
    row.push_back(where);
  }
};

void AddSetupMeta(out::Meta& meta, const GivenSetup& g, const Experiment& x) {
  meta.model = std::string(ravost::physics::ModelName(g.setup.conditions.model()));
  if (g.target) {
    meta.materials.push_back(Describe(*g.target, g.setup.conditions.model()));
    meta.Add("target", g.target->text);
    meta.Add("target_thickness_mg_cm2", g.target->layer.thickness);
    meta.Add("reaction_depth_mg_cm2", x.depth());
    meta.Add("target_tilt_deg", g.setup.target->tilt);
    meta.Add("beam_path_mg_cm2", x.beamPath());
    meta.Add("beam_energy_at_reaction_MeV", x.beamEnergyAtReaction());
  }
  const auto layers = [&](const std::vector<GivenLayer>& given, const std::string& key) {
    for (std::size_t i = 0; i < given.size(); ++i) {
      meta.materials.push_back(Describe(given[i], g.setup.conditions.model()));
      meta.Add(key + "_" + std::to_string(i + 1), given[i].text + " (" + Num(given[i].layer.thickness) + " mg/cm2)");
    }
  };
  layers(g.detectors, "detector");
  layers(g.recoilDetectors, "recoil_detector");
}

int MissingMassCommand(const ReactionArgs& a, const Reaction& r, double beam, Mechanics mechanics,
                       out::Format format, std::ostream& errors) {
  if (a.angle.empty()) throw ArgumentError("--measured-energy needs --angle, the ejectile's laboratory angle");
  const double measured = ReadEnergy(a.measuredEnergy, "--measured-energy");
  const double angle = ReadAngle(a.angle, "--angle");
  const GivenSetup g = ReadSetup(a);
  if (!g.detectors.empty() || a.recoil)
    throw ArgumentError("--measured-energy takes the energy behind the target: leave out --detector and --recoil");
  // With a target: the beam slowed down to the reaction depth, and the ejectile's energy
  // at the reaction the one that leaves the measured energy behind the target on its
  // path at that angle.
  SetupMissingMass found;
  double beamAtReaction = beam;
  if (g.target) {
    const Experiment x(r, beam, mechanics, g.setup);
    beamAtReaction = x.beamEnergyAtReaction();
    found = x.MissingMass(measured, angle);
  } else {
    found.ejectileEnergy = measured;
    found.residual = MissingMass(r, beam, measured, angle, mechanics);
  }
  const double atReaction = found.ejectileEnergy, path = found.targetPath;
  const MissingMassResult& mm = found.residual;
  out::Table table{{"theta3", "deg"}, {"E3_measured", "MeV"}, {"E3", "MeV"}, {"Ex4", "MeV"}, {"m4", "MeV"}};
  table.Add({angle, measured, atReaction, mm.residualExcitation, mm.residualMass});
  if (mm.residualExcitation < 0)
    errors << "kintab: note: the excitation energy comes out negative: the measured energy is above what "
              "the ground state of " << r.residual.label << " allows at " << Num(angle) << " degrees\n";
  out::Meta meta{.program = "kintab", .version = NT_VERSION, .command = "reaction",
                 .title = r.Notation() + ": missing mass at " + Num(beam) + " MeV, " +
                          std::string(MechanicsName(mechanics))};
  meta.Add("reaction", r.Notation());
  meta.Add("mechanics", std::string(MechanicsName(mechanics)));
  meta.Add("beam_energy_MeV", beam);
  meta.Add("Q_ground_state_MeV", r.groundStateQ);
  meta.Add("ejectile_excitation_MeV", r.ejectileExcitation);
  meta.Add("masses", std::string(MassSource()));
  if (g.target) {
    meta.model = std::string(ravost::physics::ModelName(g.setup.conditions.model()));
    meta.materials.push_back(Describe(*g.target, g.setup.conditions.model()));
    meta.Add("target", g.target->text);
    meta.Add("beam_energy_at_reaction_MeV", beamAtReaction);
    meta.Add("ejectile_path_mg_cm2", path);
  }
  if (!a.commandLine.empty()) meta.Add("command_line", a.commandLine);
  return Emit(a.output, out::Render(table, meta, format), errors);
}

int ReactionCommand(const ReactionArgs& a, std::ostream& errors) {
  const out::Format format = OutputFormat(a.format, a.output);
  double beam = 0;
  const Reaction r = ReadReaction(a, beam);
  for (const std::string& note : r.notes) errors << "kintab: note: " << note << "\n";
  const Mechanics mechanics = a.classical ? Mechanics::Classical : Mechanics::Relativistic;
  if (!a.measuredEnergy.empty()) return MissingMassCommand(a, r, beam, mechanics, format, errors);
  if (!a.angle.empty()) throw ArgumentError("--angle goes with --measured-energy; for a table use --angles");
  std::vector<double> angles;
  try {
    angles = ParseAngles(a.angles);
  } catch (const std::invalid_argument& e) {
    throw ArgumentError(std::string("--angles: ") + e.what());
  }
  const GivenSetup g = ReadSetup(a);
  const Experiment x(r, beam, mechanics, g.setup);
  const TwoBody& k = x.kinematics();

  out::Table table{{"theta3", "deg"},    {"branch", ""},        {"E3", "MeV"}, {"theta_cm", "deg"},
                   {"dOmega_cm/dOmega_lab", ""}, {"theta4", "deg"}, {"E4", "MeV"}};
  const PassageColumns ejectile{"3", g.target.has_value(), g.detectors.size()};
  const PassageColumns recoil{"4", g.target.has_value(), g.recoilDetectors.size()};
  if (g.used) ejectile.Add(table);
  if (a.recoil) recoil.Add(table);
  for (const ExperimentPoint& p : x.Sweep(angles)) {
    const KinematicPoint& q = p.kinematics;
    std::vector<out::Value> row{q.ejectileAngle, std::string(BranchName(q.branch)), q.ejectileEnergy,
                                q.cmAngle,       q.jacobian,                         q.recoilAngle,
                                q.recoilEnergy};
    if (g.used) ejectile.Fill(row, p.ejectile);
    if (p.recoil) recoil.Fill(row, *p.recoil);
    table.Add(std::move(row));
  }
  std::string title = ReactionTitle(r, beam, k, mechanics);
  if (g.target)
    title += "; " + g.target->text + ", reaction at " + Num(x.depth()) + " mg/cm2 with " +
             Num(x.beamEnergyAtReaction()) + " MeV";
  out::Meta meta{.program = "kintab", .version = NT_VERSION, .command = "reaction", .title = title};
  AddReactionMeta(meta, r, beam, k, mechanics);
  if (g.used) AddSetupMeta(meta, g, x);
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
  const out::Format format = blocks ? out::Format::Text : OutputFormat(a.format, a.output);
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
    const auto [end, ec] = nt::ParseDouble(part.data(), part.data() + part.size(), v);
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
