// Python bindings of the reactions between named nuclides: AME2020 masses and Q values,
// relativistic or classical two-body kinematics with both branches, the missing mass,
// and the reaction in a set-up (the beam into the target, the products out through it
// and through detector stacks).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "energies.h"
#include "kintab/core/reaction.h"
#include "kintab/experiment.h"
#include "module.h"
#include "ravost/matter/units.h"
#include "ravost/physics/error.h"

namespace ravost::python {

namespace py = pybind11;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An energy in MeV that is no beam energy (an excitation, a Q value, a measured energy):
// a number in MeV or a text with a total unit ("3.09 MeV", "-1644 keV").
double ReadMeV(py::handle value, const char* what, bool mayBeNegative) {
  if (py::isinstance<py::str>(value)) {
    std::string text = value.cast<std::string>();
    const std::size_t first = text.find_first_not_of(" \t");
    const bool negative = mayBeNegative && first != std::string::npos && text[first] == '-';
    if (negative) text.erase(0, first + 1);
    const matter::Energy e = matter::ParseEnergy(text);
    if (e.perNucleon)
      throw ravost::Error(std::string(what) + " \"" + value.cast<std::string>() +
                          "\" must be a total energy, not one per nucleon");
    return negative ? -e.value : e.value;
  }
  if (IsScalar(value)) return value.cast<double>();
  throw py::type_error(std::string(what) + " must be a number (MeV) or a text with its unit such as \"3.09 MeV\"");
}

// The reaction from its notation or from its nuclides, as kintab reaction reads it.
struct ReactionSpec {
  kintab::Reaction reaction;
  double beamEnergy = 0;  // MeV
  kintab::Mechanics mechanics = kintab::Mechanics::Relativistic;
};

ReactionSpec MakeSpec(const std::optional<std::string>& notation, py::handle energy,
                      const std::optional<std::string>& projectile, const std::optional<std::string>& target,
                      const std::optional<std::string>& ejectile, const std::optional<std::string>& residual,
                      py::handle excitation, py::handle ejectileExcitation, py::handle q, bool classical,
                      bool allowUnbound) {
  kintab::ReactionOptions options;
  options.allowUnbound = allowUnbound;
  options.residualExcitation = ReadMeV(excitation, "excitation", false);
  options.ejectileExcitation = ReadMeV(ejectileExcitation, "ejectile_excitation", false);
  if (!q.is_none()) options.q = ReadMeV(q, "Q", true);
  const bool named = projectile || target || ejectile || residual;
  if (notation.has_value() == named || (named && (!projectile || !target || !ejectile)))
    throw ravost::Error("give the reaction as its notation (\"12C(d,p)13C\") or as projectile, target "
                        "and ejectile (with residual if you like), not both");
  ReactionSpec s;
  s.reaction = named ? kintab::MakeReaction(*projectile, *target, *ejectile, residual.value_or(""), options)
                     : kintab::ParseReaction(*notation, options);
  if (energy.is_none()) throw ravost::Error("the beam energy is required, e.g. energy=\"15 MeV\"");
  s.beamEnergy = ReadEnergy(energy, EnergyKind::Total, s.reaction.projectile.a, "energy");
  s.mechanics = classical ? kintab::Mechanics::Classical : kintab::Mechanics::Relativistic;
  return s;
}

// The arguments of reaction() and experiment() that name the reaction.
#define RAVOST_REACTION_ARGS                                                                     \
  py::arg("notation") = py::none(), py::arg("energy") = py::none(), py::kw_only(),               \
      py::arg("projectile") = py::none(), py::arg("target") = py::none(),                        \
      py::arg("ejectile") = py::none(), py::arg("residual") = py::none(),                        \
      py::arg("excitation") = 0.0, py::arg("ejectile_excitation") = 0.0, py::arg("Q") = py::none(), \
      py::arg("classical") = false, py::arg("allow_unbound") = false

constexpr const char* kReactionArgsDoc = R"doc(
notation: "12C(d,p)13C", "197Au(12C,12C)", "12C(p,p')12C" (blanks allowed; the residual
    may be left out: it follows from the conservation of Z and A). Or give projectile,
    target, ejectile (and residual) by name instead: "12C", "C-12", "c12", "p", "d",
    "t", "a"/"alpha", "n", "3He".
energy: the beam's laboratory kinetic energy, MeV, or a text ("15 MeV", "2.5 MeV/u").
excitation, ejectile_excitation: MeV (or texts) of the residual's and the ejectile's
    excited states.
Q: MeV (or a text), a ground-state Q value instead of the one from the AME2020 masses.
classical: the ratio tables' non-relativistic formulas instead of relativistic ones.
allow_unbound: accept particle-unbound nuclides (their ground-state resonances).
)doc";

// Rows of kinematic solutions as arrays of the caller's shape, NaN where none.
struct Rows {
  py::object theta3, branch, E3, theta_cm, jacobian, theta4, E4;
};

constexpr int kRowColumns = 6;

void Put(double* const (&p)[kRowColumns], std::size_t i, const kintab::KinematicPoint* k) {
  p[0][i] = k ? k->ejectileEnergy : kNaN;
  p[1][i] = k ? k->cmAngle : kNaN;
  p[2][i] = k ? k->jacobian : kNaN;
  p[3][i] = k ? k->recoilAngle : kNaN;
  p[4][i] = k ? k->recoilEnergy : kNaN;
  p[5][i] = k ? k->ejectileAngle : kNaN;
}

py::object BranchArray(const std::vector<std::string>& labels, const std::vector<py::ssize_t>& shape) {
  py::object a = py::module_::import("numpy").attr("array")(labels, "U4");
  return a.attr("reshape")(shape);
}

// Angles as a flat array with their shape.
struct Angles {
  Doubles values;
  std::vector<py::ssize_t> shape;
  bool scalar = false;
};

Angles ReadAngles(py::handle angles, const char* what) {
  Angles a;
  a.scalar = IsScalar(angles);
  a.values = Doubles::ensure(angles);
  if (!a.values || py::isinstance<py::str>(angles)) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be a number or an array of numbers (degrees)");
  }
  a.shape.assign(a.values.shape(), a.values.shape() + a.values.ndim());
  return a;
}

// For each angle the solution `solve` gives, or none; theta3 is the angle asked for where
// there is none when `laboratory` (the angles are the ejectile's laboratory angles).
template <typename Solve>
Rows Columns(const Angles& angles, Solve&& solve, bool laboratory = false) {
  Doubles c[kRowColumns];
  double* p[kRowColumns];
  for (int j = 0; j < kRowColumns; ++j) {
    c[j] = Doubles(angles.shape);
    p[j] = c[j].mutable_data();
  }
  const auto n = static_cast<std::size_t>(angles.values.size());
  std::vector<std::string> labels(n);
  const double* a = angles.values.data();
  {
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < n; ++i) {
      const std::optional<kintab::KinematicPoint> k = solve(a[i]);
      Put(p, i, k ? &*k : nullptr);
      if (!k && laboratory) p[5][i] = a[i];
      labels[i] = k ? std::string(kintab::BranchName(k->branch)) : "";
    }
  }
  return {c[5], BranchArray(labels, angles.shape), c[0], c[1], c[2], c[3], c[4]};
}

// One axis of `n` entries for results listed in order (the solutions of a sweep).
Angles Listing(std::size_t n) {
  const auto size = static_cast<py::ssize_t>(n);
  Angles a{Doubles(size), {size}};
  std::fill(a.values.mutable_data(), a.values.mutable_data() + size, 0.0);
  return a;
}

// A list of solutions in order, as a table's rows.
Rows Listed(const std::vector<kintab::KinematicPoint>& points) {
  std::size_t next = 0;
  return Columns(Listing(points.size()), [&](double) { return std::optional(points[next++]); });
}

kintab::Branch ReadBranch(const std::string& branch) {
  if (branch == "high") return kintab::Branch::High;
  if (branch == "low") return kintab::Branch::Low;
  throw ravost::Error("branch \"" + branch + "\" is not one: \"high\" (the larger ejectile energy) or \"low\"");
}

std::optional<kintab::KinematicPoint> OnBranch(const std::vector<kintab::KinematicPoint>& points,
                                               kintab::Branch branch) {
  for (const kintab::KinematicPoint& k : points)
    if (k.branch == branch) return k;
  return std::nullopt;
}

void CheckAngles(const Angles& a, const char* what) {
  for (py::ssize_t i = 0; i < a.values.size(); ++i) {
    const double v = a.values.data()[i];
    if (!(v >= 0 && v <= 180))
      throw ravost::Error(std::string(what) + " = " + kintab::ShortText(v) +
                          " is not allowed: angles lie in 0..180 degrees");
  }
}

// ---------------------------------------------------------------------------------------
// The reaction in a set-up

struct Setup {
  std::optional<phys::Layer> target;
  std::vector<phys::Layer> detectors, recoilDetectors;
};

class PyExperiment {
 public:
  PyExperiment(const ReactionSpec& spec, Setup layers, kintab::Setup setup)
      : layers_(std::move(layers)), x_(spec.reaction, spec.beamEnergy, spec.mechanics, std::move(setup)) {}
  const kintab::Experiment& x() const { return x_; }
  const Setup& layers() const { return layers_; }

 private:
  Setup layers_;
  kintab::Experiment x_;
};

// One product followed out, per angle: arrays of the angles' shape (losses with one more
// axis, the detector layers).
struct Passages {
  bool charged = true;
  py::object energy, path, behind_target, losses, rest, stopped_in_target, stop_layer;
};

struct ExperimentRows {
  Rows kinematics;
  Passages ejectile;
  std::optional<Passages> recoil;
};

class PassageColumns {
 public:
  PassageColumns(const std::vector<py::ssize_t>& shape, std::size_t detectors) : detectors_(detectors) {
    std::vector<py::ssize_t> lossShape = shape;
    lossShape.push_back(static_cast<py::ssize_t>(detectors));
    for (Doubles* d : {&energy_, &path_, &behind_, &rest_}) *d = Doubles(shape);
    losses_ = Doubles(lossShape);
    stoppedInTarget_ = py::array_t<bool>(shape);
    stopLayer_ = py::array_t<long>(shape);
  }
  // The pointers, taken with the GIL held.
  void Open() {
    e_ = energy_.mutable_data();
    p_ = path_.mutable_data();
    b_ = behind_.mutable_data();
    r_ = rest_.mutable_data();
    l_ = losses_.mutable_data();
    s_ = stoppedInTarget_.mutable_data();
    k_ = stopLayer_.mutable_data();
  }
  void Fill(std::size_t i, const kintab::Passage* q) {
    charged_ = q ? q->charged : charged_;
    e_[i] = q ? q->energy : kNaN;
    p_[i] = q && std::isfinite(q->targetPath) ? q->targetPath : kNaN;
    b_[i] = q ? q->behindTarget : kNaN;
    const auto& layers = q ? q->detectors.layers : std::vector<phys::LayerPassage>{};
    for (std::size_t j = 0; j < detectors_; ++j)
      l_[i * detectors_ + j] = j < layers.size() ? layers[j].loss : (q && q->charged ? 0.0 : kNaN);
    r_[i] = !q ? kNaN : detectors_ == 0 ? q->behindTarget : q->stoppedInTarget ? 0.0 : q->detectors.exitEnergy;
    s_[i] = q && q->stoppedInTarget;
    k_[i] = q && q->detectors.stopped ? static_cast<long>(q->detectors.stopLayer) : -1;
  }
  Passages Done() const {
    return {charged_, energy_, path_, behind_, losses_, rest_, stoppedInTarget_, stopLayer_};
  }

 private:
  std::size_t detectors_;
  bool charged_ = true;
  Doubles energy_, path_, behind_, rest_, losses_;
  py::array_t<bool> stoppedInTarget_;
  py::array_t<long> stopLayer_;
  double *e_ = nullptr, *p_ = nullptr, *b_ = nullptr, *r_ = nullptr, *l_ = nullptr;
  bool* s_ = nullptr;
  long* k_ = nullptr;
};

// The set-up's answers for one kinematic solution per entry of `angles` (`solve` gives
// it, or none).
template <typename Solve>
ExperimentRows Follow(const PyExperiment& e, const Angles& angles, Solve&& solve) {
  const kintab::Experiment& x = e.x();
  PassageColumns ejectile(angles.shape, e.layers().detectors.size());
  std::optional<PassageColumns> recoil;
  if (x.setup().followRecoil) recoil.emplace(angles.shape, e.layers().recoilDetectors.size());
  ejectile.Open();
  if (recoil) recoil->Open();
  std::vector<std::optional<kintab::KinematicPoint>> points(static_cast<std::size_t>(angles.values.size()));
  {
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i] = solve(angles.values.data()[i]);
      std::optional<kintab::ExperimentPoint> p;
      if (points[i]) p = x.Follow(*points[i]);
      ejectile.Fill(i, p ? &p->ejectile : nullptr);
      if (recoil) recoil->Fill(i, p && p->recoil ? &*p->recoil : nullptr);
    }
  }
  std::size_t next = 0;
  ExperimentRows rows{Columns(angles, [&](double) { return points[next++]; }), ejectile.Done(), std::nullopt};
  if (recoil) rows.recoil = recoil->Done();
  return rows;
}

std::string Short(double v) { return kintab::ShortText(v); }

std::string Describe(const kintab::TwoBody& k) {
  const kintab::Reaction& r = k.reaction();
  return "ReactionKinematics(" + r.Notation() + ", " + Short(k.cm().beamEnergy) + " MeV, Q = " + Short(r.Q()) +
         " MeV, " + std::string(kintab::MechanicsName(k.mechanics())) +
         (k.cm().ejectileTwoBranches ? ", within " + Short(k.cm().maxEjectileAngle) + " deg" : "") + ")";
}

py::dict CmDict(const kintab::CentreOfMass& cm) {
  py::dict d;
  d["beam_energy"] = cm.beamEnergy;
  d["threshold"] = cm.threshold;
  d["total_energy"] = cm.totalEnergy;
  d["energy_before"] = cm.incomingCmEnergy;
  d["energy_after"] = cm.outgoingCmEnergy;
  d["ejectile_energy"] = cm.ejectileCmEnergy;
  d["residual_energy"] = cm.residualCmEnergy;
  d["momentum"] = cm.cmMomentum;
  d["beta"] = cm.betaCm;
  d["gamma"] = cm.gammaCm;
  return d;
}

}  // namespace

void BindReactions(py::module_& m) {
  py::class_<kintab::KinematicPoint>(m, "Point", R"doc(
One solution of the kinematics: theta3 (degrees, the ejectile's laboratory angle),
branch ("high": the larger ejectile energy, "low"), E3 (MeV), theta_cm (degrees, the
ejectile's centre-of-mass angle), jacobian (dOmega_cm/dOmega_lab), theta4 (degrees, the
residual's angle on the other side of the beam), E4 (MeV).
)doc")
      .def_readonly("theta3", &kintab::KinematicPoint::ejectileAngle)
      .def_property_readonly("branch", [](const kintab::KinematicPoint& k) { return std::string(kintab::BranchName(k.branch)); })
      .def_readonly("E3", &kintab::KinematicPoint::ejectileEnergy)
      .def_readonly("theta_cm", &kintab::KinematicPoint::cmAngle)
      .def_readonly("jacobian", &kintab::KinematicPoint::jacobian)
      .def_readonly("theta4", &kintab::KinematicPoint::recoilAngle)
      .def_readonly("E4", &kintab::KinematicPoint::recoilEnergy)
      .def("__repr__", [](const kintab::KinematicPoint& k) {
        return "Point(theta3=" + Short(k.ejectileAngle) + ", branch='" + std::string(kintab::BranchName(k.branch)) +
               "', E3=" + Short(k.ejectileEnergy) + ", theta_cm=" + Short(k.cmAngle) + ", jacobian=" +
               Short(k.jacobian) + ", theta4=" + Short(k.recoilAngle) + ", E4=" + Short(k.recoilEnergy) + ")";
      });

  py::class_<Rows>(m, "ReactionRows", R"doc(
Solutions as numpy arrays of one shape: theta3, branch ("high", "low", "" where there is
none), E3, theta_cm, jacobian, theta4, E4 (degrees and MeV, as Point); NaN where an angle
has no solution.
)doc")
      .def_readonly("theta3", &Rows::theta3)
      .def_readonly("branch", &Rows::branch)
      .def_readonly("E3", &Rows::E3)
      .def_readonly("theta_cm", &Rows::theta_cm)
      .def_readonly("jacobian", &Rows::jacobian)
      .def_readonly("theta4", &Rows::theta4)
      .def_readonly("E4", &Rows::E4)
      .def("__len__", [](const Rows& r) { return py::len(r.theta3); })
      .def("__repr__", [](const Rows& r) {
        return "ReactionRows(" + py::str(r.theta3.attr("shape")).cast<std::string>() + ")";
      });

  py::class_<kintab::TwoBody>(m, "ReactionKinematics", R"doc(
Two-body kinematics of a reaction between named nuclides at one beam energy, made by
reaction(). Energies and masses in MeV, angles in degrees (laboratory unless named cm).
)doc")
      .def_property_readonly("notation", [](const kintab::TwoBody& k) { return k.reaction().Notation(); },
                             "The reaction, \"12C(d,p)13C\".")
      .def_property_readonly("nuclides", [](const kintab::TwoBody& k) {
            const kintab::Reaction& r = k.reaction();
            return py::make_tuple(r.projectile.label, r.target.label, r.ejectile.label, r.residual.label);
          }, "(projectile, target, ejectile, residual) as labels: ('d', '12C', 'p', '13C').")
      .def_property_readonly("masses", [](const kintab::TwoBody& k) {
            const kintab::Reaction& r = k.reaction();
            return py::make_tuple(r.m1, r.m2, r.m3, r.m4);
          }, "MeV/c2: m1 ... m4 of the kinematics (bare nuclei, excitations included).")
      .def_property_readonly("Q", [](const kintab::TwoBody& k) { return k.reaction().Q(); },
                             "MeV, the Q value of this channel (excitations included).")
      .def_property_readonly("ground_state_Q", [](const kintab::TwoBody& k) { return k.reaction().groundStateQ; },
                             "MeV, from the AME2020 mass excesses, or as typed.")
      .def_property_readonly("excitation", [](const kintab::TwoBody& k) { return k.reaction().residualExcitation; },
                             "MeV, the residual's excitation energy.")
      .def_property_readonly("ejectile_excitation", [](const kintab::TwoBody& k) { return k.reaction().ejectileExcitation; },
                             "MeV, the ejectile's excitation energy.")
      .def_property_readonly("notes", [](const kintab::TwoBody& k) { return k.reaction().notes; },
                             "Remarks on the masses (estimated, unbound), as kintab prints them.")
      .def_property_readonly("energy", [](const kintab::TwoBody& k) { return k.cm().beamEnergy; },
                             "MeV, the beam's laboratory kinetic energy.")
      .def_property_readonly("mechanics", [](const kintab::TwoBody& k) { return std::string(kintab::MechanicsName(k.mechanics())); },
                             "\"relativistic\" or \"classical\".")
      .def_property_readonly("threshold", [](const kintab::TwoBody& k) { return k.cm().threshold; },
                             "MeV, the least beam energy that opens the channel (0 for Q >= 0).")
      .def_property_readonly("two_branches", [](const kintab::TwoBody& k) { return k.cm().ejectileTwoBranches; },
                             "True when the ejectile has two energies at each angle up to max_angle.")
      .def_property_readonly("max_angle", [](const kintab::TwoBody& k) { return k.cm().maxEjectileAngle; },
                             "Degrees, the ejectile's largest laboratory angle (180 when it has one branch).")
      .def_property_readonly("recoil_max_angle", [](const kintab::TwoBody& k) { return k.cm().maxRecoilAngle; },
                             "Degrees, the residual's largest laboratory angle.")
      .def_property_readonly("cm", [](const kintab::TwoBody& k) { return CmDict(k.cm()); }, R"doc(
The centre-of-mass quantities as a dict: beam_energy, threshold, total_energy (sqrt(s)),
energy_before and energy_after (kinetic, MeV), ejectile_energy and residual_energy (MeV),
momentum (MeV/c), beta and gamma of the centre of mass.
)doc")
      .def("at", [](const kintab::TwoBody& k, AngleArg theta3, std::optional<std::string> branch) -> py::object {
            const Angles a = ReadAngles(theta3, "theta3");
            CheckAngles(a, "theta3");
            if (a.scalar && !branch) return py::cast(k.AtAngle(a.values.data()[0]));
            const kintab::Branch b = ReadBranch(branch.value_or("high"));
            Rows rows = Columns(a, [&](double angle) { return OnBranch(k.AtAngle(angle), b); }, true);
            if (!a.scalar) return py::cast(std::move(rows));
            const std::optional<kintab::KinematicPoint> one = OnBranch(k.AtAngle(a.values.data()[0]), b);
            return one ? py::cast(*one) : py::none();
          }, py::arg("theta3"), py::arg("branch") = py::none(), R"doc(
The solutions at the ejectile's laboratory angle theta3 (degrees, 0..180).

A float without branch gives a list of Points: none beyond max_angle, two ("high" first)
where the ejectile has two energies. With branch ("high" or "low") a float gives that
Point or None; an array gives ReactionRows of its shape on that branch ("high" when not
given), NaN where the angle has none.
)doc")
      .def("sweep", [](const kintab::TwoBody& k, AngleArg angles) {
            const Angles a = ReadAngles(angles, "angles");
            CheckAngles(a, "angles");
            std::vector<double> list(a.values.data(), a.values.data() + a.values.size());
            return Listed(k.Sweep(list));
          }, py::arg("angles"), R"doc(
Every solution at the angles (degrees) in order, both branches, as kintab reaction's
table: ReactionRows of one axis (an angle beyond max_angle gives no row).
)doc")
      .def("at_cm", [](const kintab::TwoBody& k, AngleArg thetaCm) -> py::object {
            const Angles a = ReadAngles(thetaCm, "theta_cm");
            CheckAngles(a, "theta_cm");
            if (a.scalar) return py::cast(k.AtCmAngle(a.values.data()[0]));
            return py::cast(Columns(a, [&](double angle) { return std::optional(k.AtCmAngle(angle)); }));
          }, py::arg("theta_cm"), R"doc(
The solution at the ejectile's centre-of-mass angle theta_cm (degrees, 0..180): a Point
for a float, ReactionRows for an array. A sweep of theta_cm from 0 to 180 draws both
branches as one curve without gaps.
)doc")
      .def("missing_mass", [](const kintab::TwoBody& k, EnergyArg E3, AngleArg theta3) {
            const kintab::Reaction r = k.reaction();
            const double beam = k.cm().beamEnergy;
            const kintab::Mechanics mech = k.mechanics();
            auto one = [&](double e3, double angle) {
              return kintab::MissingMass(r, beam, e3, angle, mech).residualExcitation;
            };
            if (py::isinstance<py::str>(E3)) return py::cast(one(ReadMeV(E3, "E3", false), theta3.obj.cast<double>()));
            return py::vectorize(one)(E3.obj, theta3.obj);
          }, py::arg("E3"), py::arg("theta3"), R"doc(
The missing mass: the residual's excitation energy (MeV) for the ejectile measured with
E3 (MeV, or a text) at theta3 (degrees), at this beam energy; negative when E3 is above
what the ground state allows. Numbers or arrays (broadcast together).
)doc")
      .def("__repr__", &Describe);

  m.def("reaction", [](const std::optional<std::string>& notation, QuantityArg energy,
                       const std::optional<std::string>& projectile, const std::optional<std::string>& target,
                       const std::optional<std::string>& ejectile, const std::optional<std::string>& residual,
                       ValueArg excitation, ValueArg ejectileExcitation, QuantityArg q, bool classical,
                       bool allowUnbound) {
          const ReactionSpec s = MakeSpec(notation, energy, projectile, target, ejectile, residual, excitation,
                                          ejectileExcitation, q, classical, allowUnbound);
          return kintab::TwoBody(s.reaction, s.beamEnergy, s.mechanics);
        }, RAVOST_REACTION_ARGS,
        (std::string(R"doc(
Two-body kinematics of a reaction between named nuclides at one beam energy, with the
AME2020 masses; relativistic unless classical. Returns ReactionKinematics.

    >>> r = kinematics.reaction("12C(d,p)13C", "15 MeV", excitation=3.09)
    >>> r.at(30.0)                        # [Point(theta3=30, branch='high', E3=...)]
)doc") + kReactionArgsDoc + R"doc(
Unknown or unbound nuclides, a reaction that does not conserve Z and A, and a beam
below threshold (named in the message) raise ValueError.
)doc").c_str());

  py::class_<Passages>(m, "Passages", R"doc(
A product followed out of the target and through its detector stack, per angle, as numpy
arrays of the angles' shape: energy (MeV at the reaction), path (mg/cm2 of target
crossed; NaN when it runs along the faces), behind_target (MeV, 0 when it stops there),
losses (MeV left in each detector layer: one more axis, the layers in order), rest (MeV
behind the stack, 0 when it stops), stopped_in_target (bool), stop_layer (the detector
layer where it stops, counted from 0; -1 when it does not stop in one). NaN where the
angle has no solution. charged is False for a neutron, which nothing slows down.
)doc")
      .def_readonly("charged", &Passages::charged)
      .def_readonly("energy", &Passages::energy)
      .def_readonly("path", &Passages::path)
      .def_readonly("behind_target", &Passages::behind_target)
      .def_readonly("losses", &Passages::losses)
      .def_readonly("rest", &Passages::rest)
      .def_readonly("stopped_in_target", &Passages::stopped_in_target)
      .def_readonly("stop_layer", &Passages::stop_layer);

  py::class_<ExperimentRows>(m, "ExperimentRows", R"doc(
The set-up's answers per angle: kinematics (ReactionRows at the beam energy at the
reaction), ejectile (Passages), recoil (Passages, or None unless followed).
)doc")
      .def_readonly("kinematics", &ExperimentRows::kinematics)
      .def_readonly("ejectile", &ExperimentRows::ejectile)
      .def_readonly("recoil", &ExperimentRows::recoil);

  py::class_<PyExperiment>(m, "Experiment", R"doc(
A reaction in a set-up, made by experiment(): the beam slowed down to the reaction depth
in the target, the ejectile (and on request the recoil) out through the rest of the
target at its angle and through its detector stack, on the physics library. Energies in
MeV, thicknesses in mg/cm2, angles in degrees.
)doc")
      .def_property_readonly("kinematics", [](const PyExperiment& e) { return e.x().kinematics(); },
                             "ReactionKinematics at the beam energy at the reaction.")
      .def_property_readonly("energy", [](const PyExperiment& e) { return e.x().beamEnergy(); },
                             "MeV, the beam in front of the target.")
      .def_property_readonly("energy_at_reaction", [](const PyExperiment& e) { return e.x().beamEnergyAtReaction(); },
                             "MeV, the beam at the reaction depth.")
      .def_property_readonly("beam_path", [](const PyExperiment& e) { return e.x().beamPath(); },
                             "mg/cm2 of target the beam crosses before the reaction.")
      .def_property_readonly("depth", [](const PyExperiment& e) { return e.x().depth(); },
                             "mg/cm2, the reaction depth below the upstream face, along the normal.")
      .def_property_readonly("target", [](const PyExperiment& e) { return e.layers().target; },
                             "The target Layer, or None.")
      .def_property_readonly("detectors", [](const PyExperiment& e) { return e.layers().detectors; },
                             "The ejectile's detector Layers, front first.")
      .def_property_readonly("recoil_detectors", [](const PyExperiment& e) { return e.layers().recoilDetectors; },
                             "The recoil's detector Layers.")
      .def("at", [](const PyExperiment& e, AngleArg theta3, const std::string& branch) {
            const Angles a = ReadAngles(theta3, "theta3");
            CheckAngles(a, "theta3");
            const kintab::Branch b = ReadBranch(branch);
            return Follow(e, a, [&](double angle) { return OnBranch(e.x().kinematics().AtAngle(angle), b); });
          }, py::arg("theta3"), py::arg("branch") = "high", R"doc(
The set-up at the ejectile's laboratory angles theta3 (degrees; a float or an array) on
branch ("high" or "low"): ExperimentRows of the angles' shape.
)doc")
      .def("sweep", [](const PyExperiment& e, AngleArg angles) {
            const Angles a = ReadAngles(angles, "angles");
            CheckAngles(a, "angles");
            const std::vector<kintab::KinematicPoint> points =
                e.x().kinematics().Sweep(std::vector<double>(a.values.data(), a.values.data() + a.values.size()));
            std::size_t next = 0;
            return Follow(e, Listing(points.size()), [&](double) { return std::optional(points[next++]); });
          }, py::arg("angles"), R"doc(
Every solution at the angles (degrees) in order, both branches, followed out, as the
rows of kintab reaction's table: ExperimentRows of one axis.
)doc")
      .def("at_cm", [](const PyExperiment& e, AngleArg thetaCm) {
            const Angles a = ReadAngles(thetaCm, "theta_cm");
            CheckAngles(a, "theta_cm");
            return Follow(e, a, [&](double angle) { return std::optional(e.x().kinematics().AtCmAngle(angle)); });
          }, py::arg("theta_cm"), R"doc(
The set-up for the ejectile's centre-of-mass angles theta_cm (degrees): both branches
as one sweep, for ΔE-E curves. ExperimentRows of the angles' shape.
)doc")
      .def("missing_mass", [](const PyExperiment& e, EnergyArg E3, AngleArg theta3) {
            auto one = [&](double e3, double angle) { return e.x().MissingMass(e3, angle).residual.residualExcitation; };
            if (py::isinstance<py::str>(E3)) return py::cast(one(ReadMeV(E3, "E3", false), theta3.obj.cast<double>()));
            return py::vectorize(one)(E3.obj, theta3.obj);
          }, py::arg("E3"), py::arg("theta3"), R"doc(
The missing mass from the ejectile's energy measured behind the target: E3 (MeV, or a
text) at theta3 (degrees) gives the residual's excitation energy (MeV), from the energy
at the reaction that leaves E3 behind the rest of the target on the ejectile's path and
the beam's energy at the reaction (kintab reaction --measured-energy with
--target-layer). Numbers or arrays, broadcast together.
)doc")
      .def("__repr__", [](const PyExperiment& e) {
        return "Experiment(" + e.x().kinematics().reaction().Notation() + ", " + Short(e.x().beamEnergy()) +
               " MeV, " + std::to_string(e.layers().detectors.size()) + " detector layers)";
      });

  m.def("experiment", [](const std::optional<std::string>& notation, QuantityArg energy,
                         const std::optional<std::string>& projectile, const std::optional<std::string>& target,
                         const std::optional<std::string>& ejectile, const std::optional<std::string>& residual,
                         ValueArg excitation, ValueArg ejectileExcitation, QuantityArg q, bool classical,
                         bool allowUnbound, py::object targetLayer, QuantityArg depth, double tilt,
                         LayersArg detectors, bool recoil, LayersArg recoilDetectors, OmegaArg omega,
                         const std::string& model) {
          const ReactionSpec s = MakeSpec(notation, energy, projectile, target, ejectile, residual, excitation,
                                          ejectileExcitation, q, classical, allowUnbound);
          Setup layers{std::nullopt, detectors.layers, recoilDetectors.layers};
          kintab::Setup setup;
          setup.conditions = MakeConditions(omega, model);
          if (!targetLayer.is_none()) {
            layers.target = ToLayer(targetLayer);
            kintab::TargetSetup t{.layer = *layers.target, .tilt = tilt};
            if (!depth.obj.is_none()) t.depth = ReadThickness(depth, layers.target->material, "depth");
            setup.target = t;
          } else if (!depth.obj.is_none() || tilt != 0) {
            throw ravost::Error("depth and tilt need a target_layer");
          }
          if (!layers.recoilDetectors.empty() && !recoil)
            throw ravost::Error("recoil_detectors need recoil=True");
          setup.detectors = layers.detectors;
          setup.recoilDetectors = layers.recoilDetectors;
          setup.followRecoil = recoil;
          return std::make_unique<PyExperiment>(s, std::move(layers), std::move(setup));
        }, RAVOST_REACTION_ARGS, py::arg("target_layer") = py::none(), py::arg("depth") = py::none(),
        py::arg("tilt") = 0.0, py::arg("detectors") = py::list(), py::arg("recoil") = false,
        py::arg("recoil_detectors") = py::list(), py::arg("omega") = 250.0, py::arg("model") = "fit",
        (std::string(R"doc(
A reaction in a set-up, as kintab reaction --target-layer ... --detector ... computes it.
Returns Experiment.

    >>> x = kinematics.experiment("12C(d,p)13C", "15 MeV", excitation=3.09,
    ...                           target_layer="C 1mg/cm2", detectors=["Si 20um", "Si 1mm"])
    >>> x.at(30.0).ejectile.losses        # MeV in the dE and E detectors
)doc") + kReactionArgsDoc + R"doc(
target_layer: the target (a Layer or text, "C 1mg/cm2"); its thickness along its normal.
depth: mg/cm2 (or a text, "0.5 um") of the reaction below the upstream face, along the
    normal; by default the middle.
tilt: degrees between the beam and the target normal, turned towards the ejectile's
    side when positive; |tilt| < 90.
detectors: the ejectile's detector stack (Layers or texts), square to its path.
recoil, recoil_detectors: follow the residual too, through its own stack.
omega, model: the stopping conditions of the physics library ("fit" or "evaluated").
A beam that stops before the reaction depth or arrives below threshold, and a bad
geometry, raise ValueError.
)doc").c_str());
}

}  // namespace ravost::python
