// The beam's spread: options and per-layer arrays.
#include "spread.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "energies.h"

namespace ravost::python {

const std::array<SpreadColumn, kSpreadColumns> kSpreadColumnNames = {{
    {"entry_energy", "MeV, the model's mean energy in front of each layer."},
    {"loss", "MeV, the model's mean loss in each layer."},
    {"exit_energy", "MeV, the model's mean energy behind each layer; 0 where the ion stops."},
    {"stop_depth", "mg/cm2 from the layer's front where the ion stops; NaN in the layers it gets through."},
    {"sigma_e",
     "MeV, 1 sigma of the energy behind each layer, from every layer in front and the incident beam's "
     "own spread; NaN where the ion stops."},
    {"own_sigma_e",
     "MeV, the layer's own straggling: 1 sigma behind it for an ion entering with exactly the mean "
     "energy; NaN where the ion stops."},
    {"sigma_stop",
     "mg/cm2, 1 sigma of the stop depth (range straggling) in the layer where the ion stops; NaN in "
     "the layers it gets through."},
    {"sigma_theta",
     "mrad, 1 sigma of the projected angle behind each layer (multiple scattering in every layer so "
     "far, Highland/Lynch-Dahl, and the incident beam's own); NaN where the ion stops."},
    {"own_sigma_theta", "mrad, the same from the layer alone; NaN where the ion stops."},
    {"tof", "ns, the time of flight through the layer (to rest where the ion stops); NaN without a density."},
    {"tof_sum", "ns, from the front of the stack to the back of the layer; NaN from a layer without a density on."},
    {"beta", "v/c at the mean energy behind the layer (0 where the ion stops)."},
    {"gamma", "The Lorentz factor behind the layer."},
    {"p", "MeV/c, the momentum behind the layer."},
    {"brho", "T m, the magnetic rigidity B rho behind the layer, for the charge state (fully stripped by default)."},
    {"kappa",
     "Vavilov's kappa of the layer at entry: above about 10 the loss is Gaussian and sigma_e describes "
     "it; well below 1 it has a Landau tail."},
    {"radiation_lengths", "The layer's thickness in radiation lengths, x/X0."},
}};

phys::SpreadOptions ReadSpreadOptions(const phys::Ion& ion, py::handle charge, const std::string& straggling,
                                      py::handle sigmaEnergy, py::handle sigmaThetaMrad) {
  phys::SpreadOptions o;
  if (!charge.is_none()) {
    if (!py::isinstance<py::int_>(charge) || py::isinstance<py::bool_>(charge))
      throw py::type_error("charge must be an int (1..Z) or None for fully stripped");
    const long q = charge.cast<long>();
    if (q < 1 || q > ion.z())
      throw ravost::Error("the charge state " + std::to_string(q) + " of " + ion.name() + " is not in 1.." +
                          std::to_string(ion.z()));
    o.charge = static_cast<int>(q);
  }
  o.theory = phys::ParseStragglingTheory(straggling);
  o.sigmaEnergy = ReadEnergy(sigmaEnergy, EnergyKind::Total, ion.a(), "sigma_e");
  if (!(std::isfinite(o.sigmaEnergy) && o.sigmaEnergy >= 0))
    throw ravost::Error("sigma_e: the incident energy spread " + Number(o.sigmaEnergy) +
                        " MeV is not a number >= 0");
  if (!IsScalar(sigmaThetaMrad)) throw py::type_error("sigma_theta must be a number (mrad)");
  const double mrad = sigmaThetaMrad.cast<double>();
  if (!(std::isfinite(mrad) && mrad >= 0))
    throw ravost::Error("sigma_theta: the incident angular spread " + Number(mrad) +
                        " mrad is not a number >= 0");
  o.sigmaAngle = 1e-3 * mrad;
  return o;
}

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The values of every column behind layer `i` of `b`, NaN where there is none. `timeSum`
// carries the time from the front of the stack (ns; NaN once unknown): 0 for the first
// layer.
void LayerValues(const phys::BeamTraversal& b, std::size_t i, double& timeSum, double* out, std::size_t stride) {
  const phys::LayerPassage& p = b.mean.layers[i];
  const phys::LayerSpread& s = b.layers[i];
  const double tof = s.time ? *s.time : kNone;
  timeSum += tof;  // NaN from the first unknown on
  const bool through = !p.stopped;
  const std::array<double, kSpreadColumns> v = {p.entryEnergy,
                                                p.loss,
                                                p.exitEnergy,
                                                through ? kNone : p.stopDepth,
                                                through ? s.sigmaEnergy : kNone,
                                                through ? s.ownSigmaEnergy : kNone,
                                                through ? kNone : s.sigmaStopDepth,
                                                through ? 1e3 * s.sigmaAngle : kNone,
                                                through ? 1e3 * s.ownSigmaAngle : kNone,
                                                tof,
                                                timeSum,
                                                s.exit.beta,
                                                s.exit.gamma,
                                                s.exit.momentum,
                                                s.exit.rigidity,
                                                s.kappa,
                                                s.radiationLengths};
  for (std::size_t k = 0; k < kSpreadColumns; ++k) out[k * stride] = v[k];
}

std::string BeamStateRepr(const phys::BeamState& s) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "BeamState(energy=%.6g MeV, beta=%.6g, gamma=%.6g, p=%.6g MeV/c, brho=%.6g T m, q=%d)",
                s.energy, s.beta, s.gamma, s.momentum, s.rigidity, s.charge);
  return buf;
}

// A few columns per layer, as a small table.
std::string BeamRecordRepr(const BeamRecord& r) {
  std::string out = "BeamTraversal(" + Number(r.incident.energy) + " MeV in, " +
                    (r.straggling == "bohr" ? "Bohr" : "Lindhard-Sorensen") + " straggling";
  if (r.mean.stopped) out += ", stops in layer " + std::to_string(r.mean.stopLayer);
  out += ")\n  layer   exit [MeV]  sigma_e [MeV]  sigma_theta [mrad]   tof_sum [ns]";
  const std::size_t n = r.mean.layers.size();
  auto cell = [&](std::size_t column, std::size_t i) {
    const double v = r.columns[column].cast<Doubles>().at(static_cast<py::ssize_t>(i));
    return std::isnan(v) ? std::string("-") : Number(v);
  };
  for (std::size_t i = 0; i < n; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "\n  %5zu %12s %14s %19s %14s", i, cell(2, i).c_str(), cell(4, i).c_str(),
                  cell(7, i).c_str(), cell(10, i).c_str());
    out += line;
  }
  return out;
}

}  // namespace

BeamRecord MakeBeamRecord(const phys::BeamTraversal& b, const phys::SpreadOptions& options) {
  BeamRecord out{b.mean, b.incident, b.time, std::string(phys::StragglingTheoryName(options.theory)), {}};
  const std::size_t n = b.layers.size();
  std::vector<double> values(kSpreadColumns * n);
  double timeSum = 0;
  for (std::size_t i = 0; i < n; ++i) LayerValues(b, i, timeSum, values.data() + i, n);
  for (std::size_t k = 0; k < kSpreadColumns; ++k)
    out.columns[k] = Doubles(static_cast<py::ssize_t>(n), values.data() + k * n);
  return out;
}

BeamArrays MakeBeamArrays(const phys::BeamStack& stack, const Energies& e) {
  const std::size_t n = stack.stack().size();
  std::vector<py::ssize_t> shape;
  if (!e.scalar) shape.assign(e.array.shape(), e.array.shape() + e.array.ndim());
  shape.push_back(static_cast<py::ssize_t>(n));
  std::array<Doubles, kSpreadColumns> arrays;
  std::array<double*, kSpreadColumns> data{};
  for (std::size_t k = 0; k < kSpreadColumns; ++k) {
    arrays[k] = Doubles(shape);
    data[k] = arrays[k].mutable_data();
  }
  {
    py::gil_scoped_release release;
    std::vector<double> row(kSpreadColumns);
    for (std::size_t j = 0; j < e.size(); ++j) {
      const phys::BeamTraversal b = stack.Traverse(e.data()[j]);
      double timeSum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (i < b.layers.size()) {
          LayerValues(b, i, timeSum, row.data(), 1);
        } else {
          std::fill(row.begin(), row.end(), kNone);  // behind the stop
        }
        for (std::size_t k = 0; k < kSpreadColumns; ++k) data[k][j * n + i] = row[k];
      }
    }
  }
  BeamArrays out;
  // A copy: the record does not change with the caller's array.
  out.energy = e.scalar ? py::object(py::float_(e.value)) : e.array.attr("copy")();
  for (std::size_t k = 0; k < kSpreadColumns; ++k) out.columns[k] = std::move(arrays[k]);
  return out;
}

void BindSpread(py::module_& m) {
  py::class_<phys::BeamState>(m, "BeamState", "The beam quantities of the ion at one kinetic energy.")
      .def_readonly("energy", &phys::BeamState::energy, "MeV, kinetic, total.")
      .def_readonly("beta", &phys::BeamState::beta, "v/c.")
      .def_readonly("gamma", &phys::BeamState::gamma, "The Lorentz factor.")
      .def_readonly("p", &phys::BeamState::momentum, "MeV/c, the momentum.")
      .def_readonly("brho", &phys::BeamState::rigidity, "T m, the magnetic rigidity B rho = p/q.")
      .def_readonly("charge", &phys::BeamState::charge, "The charge state q, elementary charges.")
      .def_property_readonly("velocity", &phys::BeamState::velocity, "cm/ns.")
      .def("__repr__", &BeamStateRepr);

  auto record = py::class_<BeamRecord>(m, "BeamTraversal", R"doc(
The ion through a stack with the spread of the beam behind every layer reached.

    t = ravost.Stack("12C", layers).traverse_beam("600 MeV")
    t.exit_energy, t.sigma_e, t.sigma_theta, t.tof     # arrays, one entry per layer

mean: the model's Traversal (the mean values, unchanged by the spread); incident: the
BeamState in front of the stack; time: ns through the stack (to the stop), or None where
a layer has no density. The arrays have one entry per layer reached; NaN where a value
does not exist (the energy spread of an ion that stops in the layer, the stop depth's
spread in a layer it gets through, the time in a layer without a density). The spread is
an addition to the stopping model: docs/straggling.md.
)doc");
  record.def_readonly("mean", &BeamRecord::mean, "The model's Traversal: mean energies, losses, the stop.")
      .def_readonly("incident", &BeamRecord::incident, "The BeamState in front of the first layer.")
      .def_readonly("time", &BeamRecord::time,
                    "ns through the stack, or to the stop; None where a layer reached has no density.")
      .def_readonly("straggling", &BeamRecord::straggling, "The straggling theory: \"ls\" or \"bohr\".")
      .def_property_readonly("stopped", [](const BeamRecord& r) { return r.mean.stopped; },
                             "Whether the ion stops in the stack.")
      .def_property_readonly(
          "stop_layer",
          [](const BeamRecord& r) {
            return r.mean.stopped ? py::object(py::int_(r.mean.stopLayer)) : py::object(py::none());
          },
          "Index (from 0) of the layer where the ion stops, or None.")
      .def("__len__", [](const BeamRecord& r) { return r.mean.layers.size(); })
      .def("__repr__", &BeamRecordRepr);
  for (std::size_t k = 0; k < kSpreadColumns; ++k)
    record.def_property_readonly(
        kSpreadColumnNames[k].name, [k](const BeamRecord& r) { return r.columns[k]; }, kSpreadColumnNames[k].doc);

  auto arrays = py::class_<BeamArrays>(m, "BeamSpread", R"doc(
The spread behind every layer for many incident energies.

    s = ravost.Stack("12C", layers).spread(numpy.linspace(300, 900, 61))
    s.sigma_e.shape              # (61, number of layers): MeV, 1 sigma behind each layer

energy: the incident energies (MeV). Every other attribute is an array of shape
energy.shape + (number of layers,), with the same names, units and meaning as those of
BeamTraversal; NaN in the layers behind the one where the ion stops.
)doc");
  arrays.def_readonly("energy", &BeamArrays::energy, "MeV, the incident energies as given.");
  for (std::size_t k = 0; k < kSpreadColumns; ++k)
    arrays.def_property_readonly(
        kSpreadColumnNames[k].name, [k](const BeamArrays& a) { return a.columns[k]; }, kSpreadColumnNames[k].doc);

  m.def(
      "beam",
      [](IonArg ion, EnergyArg energy, py::object charge) {
        const phys::SpreadOptions o = ReadSpreadOptions(*ion, charge, "ls", py::float_(0.0), py::float_(0.0));
        return phys::Beam(*ion, ReadEnergy(energy, EnergyKind::Total, ion->a(), "energy"), o.charge);
      },
      py::arg("ion"), py::arg("energy"), py::kw_only(), py::arg("charge") = py::none(), R"doc(
The beam quantities of `ion` at kinetic energy `energy` (MeV, total, or a text such as
"50 MeV/u"): a BeamState with beta, gamma, p (MeV/c) and brho (T m) for the charge state
`charge` (1..Z; None: fully stripped).
)doc");
}

}  // namespace ravost::python
