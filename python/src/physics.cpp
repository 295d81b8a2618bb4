// Python bindings of the physics library: ions, materials, layers, the calculator, the
// traverse of a stack and the inverse solvers.
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "energies.h"
#include "module.h"
#include "spread.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"

namespace ravost::python {

namespace {

const char* PhaseName(phys::Phase phase) {
  switch (phase) {
    case phys::Phase::Gas:
      return "gas";
    case phys::Phase::Liquid:
      return "liquid";
    default:
      return "solid";
  }
}

phys::Phase ParsePhase(const std::string& state) {
  if (state == "solid") return phys::Phase::Solid;
  if (state == "liquid") return phys::Phase::Liquid;
  if (state == "gas") return phys::Phase::Gas;
  throw ravost::Error("unknown state \"" + state + "\" (use solid, liquid or gas)");
}

// R, S and REL: floats for one energy, arrays shaped like the energies for many.
struct Values {
  py::object range, stopping, rel;
};

// Which of the calculator's quantities a function returns.
enum class Quantity { All, Range, Stopping, Rel };

py::object Evaluate(const phys::Calculator& calc, EnergyArg energy, Quantity quantity,
                    double perUnit = 1.0) {
  const Energies e = ReadEnergies(energy, EnergyKind::PerNucleon, calc.ion().a(), "energy");
  if (e.scalar) {
    if (quantity == Quantity::Range) return py::float_(calc.Range(e.value) / perUnit);
    const phys::StoppingValues v = calc.At(e.value);
    switch (quantity) {
      case Quantity::Stopping:
        return py::float_(v.stopping);
      case Quantity::Rel:
        return py::float_(v.rel);
      default:
        return py::cast(Values{py::float_(v.range), py::float_(v.stopping), py::float_(v.rel)});
    }
  }
  const std::size_t n = e.size();
  const bool all = quantity == Quantity::All;
  Doubles r = EmptyLike(e.array);
  Doubles s = all ? EmptyLike(e.array) : Doubles();
  Doubles l = all ? EmptyLike(e.array) : Doubles();
  double* outs[3] = {r.mutable_data(), all ? s.mutable_data() : nullptr,
                     all ? l.mutable_data() : nullptr};
  {
    py::gil_scoped_release release;
    std::vector<phys::StoppingValues> values(n);
    calc.At(std::span<const double>(e.data(), n), values);
    for (std::size_t i = 0; i < n; ++i) {
      switch (quantity) {
        case Quantity::Range:
          outs[0][i] = values[i].range / perUnit;
          break;
        case Quantity::Stopping:
          outs[0][i] = values[i].stopping;
          break;
        case Quantity::Rel:
          outs[0][i] = values[i].rel;
          break;
        case Quantity::All:
          outs[0][i] = values[i].range;
          outs[1][i] = values[i].stopping;
          outs[2][i] = values[i].rel;
          break;
      }
    }
  }
  if (all) return py::cast(Values{std::move(r), std::move(s), std::move(l)});
  return r;
}

// The energy behind one layer for the calculator's ion, for one energy or many (MeV).
py::object EnergyBehindOf(const phys::Calculator& calc, EnergyArg energy, double thickness) {
  if (!(std::isfinite(thickness) && thickness >= 0))
    throw ravost::Error("the thickness " + Number(thickness) + " mg/cm2 is not a number >= 0");
  const Energies e = ReadEnergies(energy, EnergyKind::Total, calc.ion().a(), "energy");
  if (e.scalar) return py::float_(calc.EnergyBehind(e.value, thickness));
  Doubles out = EmptyLike(e.array);
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < e.size(); ++i) o[i] = calc.EnergyBehind(e.data()[i], thickness);
  }
  return out;
}

// A stack prepared for one ion, with its layers for the records it returns and the
// spread's options. The spread's own preparation (its tables take a millisecond or two)
// is made on first use, with the GIL held.
struct Stack {
  phys::Ion ion;
  std::vector<phys::Layer> layers;
  phys::Conditions conditions;
  phys::SpreadOptions options;
  phys::PreparedStack prepared;

  Stack(const phys::Ion& i, std::vector<phys::Layer> l, const phys::Conditions& c,
        const phys::SpreadOptions& o)
      : ion(i), layers(std::move(l)), conditions(c), options(o), prepared(ion, layers, conditions) {}

  const phys::BeamStack& beam() const {
    if (!beam_) beam_ = std::make_shared<const phys::BeamStack>(ion, layers, conditions, options);
    return *beam_;
  }

 private:
  mutable std::shared_ptr<const phys::BeamStack> beam_;
};

// Energy, stopping power and depth through a stack, sampled for plotting.
struct Profile {
  py::object depth;       // mg/cm^2 from the front of the stack
  py::object energy;      // MeV
  py::object stopping;    // MeV/(mg/cm^2)
  py::object layer;       // index of the layer of each point
  py::object boundaries;  // mg/cm^2: the front of every layer and the back of the last
  py::object stopDepth;   // mg/cm^2 from the front of the stack, or None
  py::object stopLayer;   // index, or None
  py::object sigmaEnergy;  // MeV, 1 sigma of the energy at each point; NaN from the stop on
};

Profile MakeProfile(const Stack& stack, double energy, int points) {
  if (points < 2) throw ravost::Error("points must be at least 2, not " + std::to_string(points));
  std::vector<double> depth, e, s, boundaries{0.0}, sigma;
  std::vector<long> layer;
  bool stopped = false;
  double stopDepth = 0;
  std::size_t stopLayer = 0;
  {
    py::gil_scoped_release release;
    const phys::Traversal t = stack.prepared.Traverse(energy);
    const double a = stack.ion.a();
    double front = 0;
    for (std::size_t i = 0; i < stack.prepared.size(); ++i) {
      const phys::Calculator& c = stack.prepared.calculator(i);
      const double thickness = stack.prepared.thickness(i);
      auto add = [&](double x, double ex) {
        depth.push_back(front + x);
        e.push_back(ex);
        s.push_back(ex > 0 ? c.At(ex / a).stopping : 0.0);
        layer.push_back(static_cast<long>(i));
      };
      if (i < t.layers.size()) {
        const phys::LayerPassage& p = t.layers[i];
        // Evenly in depth: the energy behind each fraction of the layer.
        const double reach = p.stopped ? p.stopDepth : thickness;
        for (int k = 0; k < points; ++k) {
          const double x = reach * k / (points - 1);
          if (p.stopped && k == points - 1) break;
          add(x, k == 0 ? p.entryEnergy : c.EnergyBehind(p.entryEnergy, x));
        }
        if (p.stopped) {
          // Within the last step the stopping power peaks and falls to 0: residual ranges
          // shrinking geometrically, down to a thousandth of a step.
          const double step = p.stopDepth / (points - 1);
          const int fine = points / 2 + 1;
          for (int k = 1; k <= fine; ++k) {
            const double residual = step * std::pow(1e-3, static_cast<double>(k) / fine);
            add(p.stopDepth - residual, c.EnergyForRange(residual));
          }
          add(p.stopDepth, 0.0);
          stopped = true;
          stopDepth = front + p.stopDepth;
          stopLayer = i;
        }
      }
      front += thickness;
      boundaries.push_back(front);
    }
    // The energy spread at every point: the stack cut into pieces that end at the points,
    // each of its layer's material, traversed with the spread; the spread behind a piece is
    // the spread at its point.
    std::vector<phys::Layer> pieces;
    pieces.reserve(depth.size());
    for (std::size_t k = 0; k < depth.size(); ++k) {
      const double from = k == 0 ? 0.0 : depth[k - 1];
      pieces.push_back({stack.layers[static_cast<std::size_t>(layer[k])].material, std::max(0.0, depth[k] - from)});
    }
    const phys::BeamStack cut(stack.ion, pieces, stack.conditions, stack.options);
    const phys::BeamTraversal b = cut.Traverse(energy);
    sigma.assign(depth.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < b.layers.size(); ++k)
      if (!b.mean.layers[k].stopped && e[k] > 0) sigma[k] = b.layers[k].sigmaEnergy;
  }
  auto array = [](const auto& v) { return py::array(py::cast(v)); };
  Profile out;
  out.depth = Doubles(static_cast<py::ssize_t>(depth.size()), depth.data());
  out.energy = Doubles(static_cast<py::ssize_t>(e.size()), e.data());
  out.stopping = Doubles(static_cast<py::ssize_t>(s.size()), s.data());
  out.layer = array(layer);
  out.boundaries = Doubles(static_cast<py::ssize_t>(boundaries.size()), boundaries.data());
  out.stopDepth = stopped ? py::object(py::float_(stopDepth)) : py::object(py::none());
  out.stopLayer = stopped ? py::object(py::int_(stopLayer)) : py::object(py::none());
  out.sigmaEnergy = Doubles(static_cast<py::ssize_t>(sigma.size()), sigma.data());
  return out;
}

// `f` of the total kinetic energy (MeV) for energies per nucleon given as a number or an
// array: a float or an array of their shape.
template <class F>
py::object PerEnergy(const phys::Calculator& calc, EnergyArg energy, const F& f) {
  const Energies e = ReadEnergies(energy, EnergyKind::PerNucleon, calc.ion().a(), "energy");
  const double a = calc.ion().a();
  if (e.scalar) return py::float_(f(a * e.value));
  Doubles out = EmptyLike(e.array);
  double* o = out.mutable_data();
  {
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < e.size(); ++i) o[i] = f(a * e.data()[i]);
  }
  return out;
}

// `convert` applied to a number or to each element of an array.
template <class F>
py::object Convert(py::handle value, const F& convert) {
  const Energies v = ReadEnergies(value, EnergyKind::Total, 1, "thickness");
  if (v.scalar) return py::float_(convert(v.value));
  Doubles out = EmptyLike(v.array);
  double* o = out.mutable_data();
  for (std::size_t i = 0; i < v.size(); ++i) o[i] = convert(v.data()[i]);
  return out;
}

// An optional quantity: None, a number in `unit`, or a text for `parse`.
std::optional<double> OptionalQuantity(py::handle value, double (*parse)(std::string_view),
                                       const char* what, const char* unit) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(value)) return parse(value.cast<std::string>());
  if (IsScalar(value)) return value.cast<double>();
  throw py::type_error(std::string(what) + " must be a number (" + unit + ") or a text with its unit");
}

// A mean excitation energy: None, a number in eV or a text such as "173 eV".
std::optional<double> ExcitationEv(py::handle value) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(value)) {
    const matter::Energy e = matter::ParseEnergy(value.cast<std::string>());
    if (e.perNucleon) throw ravost::Error("a mean excitation energy is not per nucleon");
    return e.value * 1e6;
  }
  if (IsScalar(value)) return value.cast<double>();
  throw py::type_error("mean_excitation must be a number (eV) or a text such as \"173 eV\"");
}

std::string SolutionRepr(const phys::Solution& s) {
  if (s.found) return "Solution(" + Number(s.value) + ")";
  return "Solution(not found: " + s.why + ")";
}

}  // namespace

void BindPhysics(py::module_& m) {
  // ---- Ion ---------------------------------------------------------------------------
  py::class_<phys::Ion>(m, "Ion", R"doc(
An ion: charge number Z and mass number A.

    Ion("12C"), Ion("C-12"), Ion("alpha"), Ion(6, 12)

Names: "12C", "C-12", "C12", "12-C" in any case, and "p", "d", "t", "a" or "alpha".
Every function that takes an ion also takes its name directly.
)doc")
      .def(py::init([](const std::string& name) { return phys::Ion::Parse(name); }),
           py::arg("name"), "The ion of a nuclide's name; ValueError when it is none.")
      .def(py::init<int, int>(), py::arg("z"), py::arg("a"),
           "The ion of charge number z (1..105) and mass number a (z..500).")
      .def_property_readonly("z", &phys::Ion::z, "Charge number Z.")
      .def_property_readonly("a", &phys::Ion::a, "Mass number A.")
      .def_property_readonly("mass", &phys::Ion::massU,
                             "Atomic mass in u (AME2020 where tabulated, otherwise A).")
      .def_property_readonly("name", &phys::Ion::name, "The nuclide's name, e.g. \"C-12\".")
      .def("__repr__", [](const phys::Ion& i) { return "Ion('" + i.name() + "')"; })
      .def("__str__", &phys::Ion::name)
      .def(py::self == py::self)
      .def("__hash__", [](const phys::Ion& i) { return py::hash(py::make_tuple(i.z(), i.a())); });

  // ---- Material ----------------------------------------------------------------------
  py::class_<phys::Material>(m, "Material", R"doc(
A stopping material: any number of elements, solid, liquid or gas, with a density.

    Material("mylar"), Material("H2O", density=1.0), Material("isobutane 50mbar")
    Material.from_elements([(1, 1.008, 2), (8, 15.999, 1)], density=1.0, name="water")

Immutable. Densities in g/cm3, mean excitation energies in eV.
)doc")
      .def(py::init([](const std::string& text, QuantityArg density, QuantityArg pressure,
                       QuantityArg temperature, QuantityArg meanExcitation, std::optional<std::string> state) {
             if (density.obj.is_none() && pressure.obj.is_none() && temperature.obj.is_none() &&
                 meanExcitation.obj.is_none() && !state)
               return matter::ParseMaterial(text);
             matter::MaterialOptions options;
             options.density = OptionalQuantity(density, matter::ParseDensity, "density", "g/cm3");
             options.pressure = OptionalQuantity(pressure, matter::ParsePressure, "pressure", "Pa");
             options.temperature =
                 OptionalQuantity(temperature, matter::ParseTemperature, "temperature", "K");
             options.meanExcitation = ExcitationEv(meanExcitation);
             if (state) options.phase = ParsePhase(*state);
             return matter::MakeMaterial(text, options);
           }),
           py::arg("text"), py::kw_only(), py::arg("density") = py::none(),
           py::arg("pressure") = py::none(), py::arg("temperature") = py::none(),
           py::arg("mean_excitation") = py::none(), py::arg("state") = py::none(), R"doc(
A material by name, formula or text.

text: a material of the table ("water", "mylar", "kapton", "Si", "CsI", "P10",
    "isobutane", "G4_MYLAR"), a chemical formula ("H2O", "CH2", "[6]LiF", "CD2"), or
    either followed by options with their units ("CH2 0.93g/cm3", "isobutane 50mbar
    293K", "Si I=173eV", "H2O gas"); ravost.materials() lists the table.
density: g/cm3, or a text such as "0.93 g/cm3".
pressure: Pa, or a text such as "50 mbar"; a gas's density then follows the ideal gas
    law (a table material that is not a gas needs state="gas").
temperature: K, or a text such as "20 degC" (with a pressure; default 293.15 K).
mean_excitation: eV (or "173 eV"), for the model instead of its own.
state: "solid", "liquid" or "gas", instead of the table's (formulas: solid).
)doc")
      .def_static(
          "from_elements",
          [](const std::vector<std::tuple<int, double, double>>& elements,
             const std::string& state, std::optional<double> density, const std::string& name,
             const std::string& by, std::optional<double> meanExcitation) {
            phys::MaterialSpec spec;
            spec.name = name;
            for (const auto& [z, a, amount] : elements) spec.components.push_back({z, a, amount});
            if (by == "atoms") {
              spec.basis = phys::Basis::Atoms;
            } else if (by == "mass") {
              spec.basis = phys::Basis::MassFraction;
            } else {
              throw ravost::Error("unknown basis \"" + by + "\" (use atoms or mass)");
            }
            spec.phase = ParsePhase(state);
            spec.density = density;
            spec.meanExcitation = meanExcitation;
            return phys::Material(std::move(spec));
          },
          py::arg("elements"), py::kw_only(), py::arg("state") = "solid",
          py::arg("density") = py::none(), py::arg("name") = "", py::arg("by") = "atoms",
          py::arg("mean_excitation") = py::none(),
          R"doc(
A material from its elements.

elements: a sequence of (Z, A, amount): atomic number, atomic mass in u, and the
    relative number of atoms (by="atoms", water: (1, 1.008, 2), (8, 15.999, 1)) or the
    mass fraction (by="mass").
state: "solid", "liquid" or "gas" (only a gas takes the elements' gaseous mean
    excitation energies in the range-fit model).
density: g/cm3; needed only for thicknesses and ranges in micrometres.
name: how outputs name it; by default a name made from the composition.
mean_excitation: eV, instead of the one the model works out from its element data.
)doc")
      .def_property_readonly("name", &phys::Material::name, "The material's name.")
      .def_property_readonly(
          "state", [](const phys::Material& mat) { return PhaseName(mat.spec().phase); },
          "\"solid\", \"liquid\" or \"gas\".")
      .def_property_readonly("gas", &phys::Material::gas, "True for a gas.")
      .def_property_readonly("density", &phys::Material::density, "g/cm3, or None.")
      .def_property_readonly("mean_excitation", &phys::Material::meanExcitation,
                             "The mean excitation energy the range-fit model uses, eV.")
      .def_property_readonly("mean_excitation_given", &phys::Material::meanExcitationGiven,
                             "True when the mean excitation energy was given, False when it is the "
                             "model's own from its element data.")
      .def_property_readonly("a_over_z", &phys::Material::aOverZ, "(A/Z)eff of the model.")
      .def_property_readonly(
          "elements",
          [](const phys::Material& mat) {
            std::vector<std::tuple<int, double, double>> out;
            for (const phys::Component& c : mat.spec().components) out.emplace_back(c.z, c.a, c.amount);
            return out;
          },
          "The components as given: a list of (Z, A in u, amount).")
      .def_property_readonly(
          "atom_fractions",
          [](const phys::Material& mat) { return Doubles(py::cast(mat.atomFractions())); },
          "Relative numbers of atoms of the components, summing to 1.")
      .def_property_readonly(
          "mass_fractions",
          [](const phys::Material& mat) { return Doubles(py::cast(mat.massFractions())); },
          "Mass fractions of the components, summing to 1.")
      .def(
          "to_micrometres",
          [](const phys::Material& mat, EnergyArg mgCm2) {
            return Convert(mgCm2, [&](double v) { return phys::MgCm2ToMicrometres(v, mat); });
          },
          py::arg("thickness"),
          "A thickness or range in mg/cm2 (a float or an array) in micrometres, through the "
          "density; ValueError without one.")
      .def(
          "to_mg_cm2",
          [](const phys::Material& mat, EnergyArg micrometres) {
            return Convert(micrometres, [&](double v) { return phys::MicrometresToMgCm2(v, mat); });
          },
          py::arg("thickness"),
          "A thickness in micrometres (a float or an array) in mg/cm2, through the density; "
          "ValueError without one.")
      .def_property_readonly("radiation_length", &phys::RadiationLength,
                             "The radiation length X0, g/cm2, from the composition (Tsai's formula per "
                             "element, combined by mass fractions).")
      .def("with_density", &phys::Material::WithDensity, py::arg("density"),
           "A copy with another density (g/cm3).")
      .def("__repr__", [](const phys::Material& mat) {
        std::string out = "Material('" + mat.name() + "', " + PhaseName(mat.spec().phase);
        if (mat.density()) out += ", density=" + Number(*mat.density()) + " g/cm3";
        return out + ", I=" + Number(mat.meanExcitation()) + " eV " +
               (mat.meanExcitationGiven() ? "given" : "model") + ")";
      })
      .def("__str__", &phys::Material::name);

  // ---- Layer -------------------------------------------------------------------------
  py::class_<phys::Layer>(m, "Layer", R"doc(
A layer of a stack: a material and its areal thickness.

    Layer("mylar 2um"), Layer("isobutane 50mbar 6cm")
    Layer(material, 2.8)      # mg/cm2
    Layer("Si", "300 um")
)doc")
      .def(py::init([](const std::string& text) { return matter::ParseLayer(text); }), py::arg("text"),
           "A layer from text: a material as Material(text) takes it, and one thickness with its "
           "unit (\"mylar 2um\", \"isobutane 50mbar 6cm\", \"C 1mg/cm2\").")
      .def(py::init([](MaterialArg material, ThicknessArg thickness) {
             return phys::Layer{*material, ReadThickness(thickness, *material, "thickness")};
           }),
           py::arg("material"), py::arg("thickness"),
           "A layer of `material` (a Material or its text), `thickness` mg/cm2 (>= 0) or a text "
           "with its unit (\"2 um\", \"1e18 atoms/cm2\").")
      .def_readonly("material", &phys::Layer::material, "The layer's material.")
      .def_readonly("thickness", &phys::Layer::thickness, "Areal thickness, mg/cm2.")
      .def("__repr__", [](const phys::Layer& l) {
        return "Layer('" + l.material.name() + "', " + Number(l.thickness) + " mg/cm2)";
      });

  // ---- Results -----------------------------------------------------------------------
  py::class_<Values>(m, "StoppingValues", R"doc(
Range, stopping power and REL: floats for one energy, arrays for an array of energies.

range: mg/cm2; stopping: MeV/(mg/cm2); rel: MeV/(mg/cm2), the loss to delta electrons of
up to omega. Unpacks as a tuple: r, s, rel = ravost.calculate(...).
)doc")
      .def_readonly("range", &Values::range, "Range, mg/cm2.")
      .def_readonly("stopping", &Values::stopping, "Stopping power, MeV/(mg/cm2).")
      .def_readonly("rel", &Values::rel, "Restricted energy loss, MeV/(mg/cm2).")
      .def("__iter__",
           [](const Values& v) { return py::iter(py::make_tuple(v.range, v.stopping, v.rel)); })
      .def("__len__", [](const Values&) { return 3; })
      .def("__repr__", [](const Values& v) {
        return "StoppingValues(range=" + py::repr(v.range).cast<std::string>() +
               ", stopping=" + py::repr(v.stopping).cast<std::string>() +
               ", rel=" + py::repr(v.rel).cast<std::string>() + ")";
      });

  // ---- Calculator --------------------------------------------------------------------
  py::class_<phys::Calculator>(m, "Calculator", R"doc(
One ion in one material, prepared for repeated questions.

    c = Calculator("12C", water, omega=250.0, model="fit")
    c.range(10.0)                 # mg/cm2 at 10 MeV/u
    c.at(numpy.geomspace(0.1, 1000, 200)).stopping

Energies per nucleon in MeV/u (a float or an array of floats); the results have the
energies' shape. omega in eV; model "fit" (the range fit, default) or "evaluated".
)doc")
      .def(py::init([](IonArg ion, MaterialArg material, OmegaArg omega, const std::string& model) {
             return phys::Calculator(*ion, *material, MakeConditions(omega, model));
           }),
           py::arg("ion"), py::arg("material"), py::kw_only(), py::arg("omega") = 250.0,
           py::arg("model") = "fit")
      .def_property_readonly("ion", &phys::Calculator::ion, "The ion.")
      .def_property_readonly("material", &phys::Calculator::material, "The material.")
      .def_property_readonly(
          "omega", [](const phys::Calculator& c) { return c.conditions().omega(); },
          "Cut-off of the restricted energy loss, eV.")
      .def_property_readonly(
          "model",
          [](const phys::Calculator& c) { return std::string(phys::ModelName(c.conditions().model())); },
          "\"fit\" or \"evaluated\".")
      .def_property_readonly("max_energy_per_nucleon", &phys::Calculator::maxEnergyPerNucleon,
                             "Highest energy per nucleon the model answers for, MeV/u.")
      .def_property_readonly(
          "validity",
          [](const phys::Calculator& c) {
            const double low = c.conditions().model() == phys::Model::Fit
                                   ? phys::detail::kScalingEnergy
                                   : c.minEnergyPerNucleon();
            return py::make_tuple(low, c.maxEnergyPerNucleon());
          },
          R"doc(
(low, high) in MeV/u: where the model is a model. Below `low` the range fit's results
are those at `low` scaled in proportion to the energy, the evaluated model refuses;
above `high` both refuse.
)doc")
      .def("at", [](const phys::Calculator& c, EnergyArg e) { return Evaluate(c, e, Quantity::All); },
           py::arg("energy"), R"doc(
Range, stopping power and REL at `energy` MeV/u (a float or an array).

Returns StoppingValues (range mg/cm2, stopping and rel MeV/(mg/cm2)). 0 gives zeros;
a negative, NaN or too high energy raises ValueError.
)doc")
      .def(
          "range",
          [](const phys::Calculator& c, EnergyArg e, const std::string& unit) {
            return Evaluate(c, e, Quantity::Range, MgCm2PerUnit(unit, c.material()));
          },
          py::arg("energy"), py::kw_only(), py::arg("unit") = "mg/cm2",
          "Range at `energy` MeV/u (a float, an array, or texts such as \"120 MeV\"), in mg/cm2 "
          "or in `unit` (\"um\", \"mm\", \"g/cm2\", ...; linear units need the density).")
      .def("stopping",
           [](const phys::Calculator& c, EnergyArg e) { return Evaluate(c, e, Quantity::Stopping); },
           py::arg("energy"), "Stopping power in MeV/(mg/cm2) at `energy` MeV/u (a float or an array).")
      .def("rel", [](const phys::Calculator& c, EnergyArg e) { return Evaluate(c, e, Quantity::Rel); },
           py::arg("energy"),
           "Restricted energy loss in MeV/(mg/cm2) at `energy` MeV/u (a float or an array).")
      .def(
          "energy_behind",
          [](const phys::Calculator& c, EnergyArg energy, ThicknessArg thickness) {
            return EnergyBehindOf(c, energy, ReadThickness(thickness, c.material(), "thickness"));
          },
          py::arg("energy"), py::arg("thickness"), R"doc(
The total kinetic energy (MeV) behind `thickness` mg/cm2 for the ion entering with
`energy` MeV (total; a float, an array or a text such as "600 MeV"); 0 where it stops
inside. `thickness` may be a text with its unit ("2 um").
)doc")
      .def(
          "energy_for_range",
          [](const phys::Calculator& c, ThicknessArg range) {
            return c.EnergyForRange(ReadThickness(range, c.material(), "range"));
          },
          py::arg("range"),
          "The total kinetic energy (MeV) whose range is `range` (mg/cm2, or a text with its unit).")
      .def(
          "straggling_rate",
          [](const phys::Calculator& c, EnergyArg e, const std::string& straggling) {
            const phys::StragglingTheory theory = phys::ParseStragglingTheory(straggling);
            return PerEnergy(c, e, [&](double total) {
              return phys::StragglingRate(c.ion(), c.material(), total, theory);
            });
          },
          py::arg("energy"), py::kw_only(), py::arg("straggling") = "ls", R"doc(
The variance of the energy loss per areal density, MeV^2/(mg/cm2), at `energy` MeV/u (a
float or an array): a thin layer of t mg/cm2 spreads the energy by sqrt(rate * t) MeV
(1 sigma). straggling: "ls" (Lindhard-Sorensen, default) or "bohr". An addition to the
stopping model (docs/straggling.md).
)doc")
      .def(
          "range_straggling",
          [](const phys::Calculator& c, EnergyArg e, const std::string& straggling) {
            const phys::StragglingTheory theory = phys::ParseStragglingTheory(straggling);
            return PerEnergy(c, e, [&](double total) { return phys::RangeStraggling(c, total, theory); });
          },
          py::arg("energy"), py::kw_only(), py::arg("straggling") = "ls", R"doc(
The spread of the range (1 sigma, mg/cm2) of the ion entering with `energy` MeV/u (a
float or an array). straggling: "ls" (Lindhard-Sorensen, default) or "bohr". An
addition to the stopping model (docs/straggling.md).
)doc")
      .def("__repr__", [](const phys::Calculator& c) {
        return "Calculator('" + c.ion().name() + "', '" + c.material().name() +
               "', omega=" + Number(c.conditions().omega()) + ", model='" +
               std::string(phys::ModelName(c.conditions().model())) + "')";
      });

  // ---- One-off functions -------------------------------------------------------------
  m.def(
      "range",
      [](IonArg ion, MaterialArg material, EnergyArg energy, const std::string& unit,
         OmegaArg omega, const std::string& model) {
        const phys::Calculator c(*ion, *material, MakeConditions(omega, model));
        return Evaluate(c, energy, Quantity::Range, MgCm2PerUnit(unit, c.material()));
      },
      py::arg("ion"), py::arg("material"), py::arg("energy"), py::kw_only(),
      py::arg("unit") = "mg/cm2", py::arg("omega") = 250.0, py::arg("model") = "fit", R"doc(
Range of `ion` in `material` at `energy`, in mg/cm2 or in `unit`.

    ravost.range("12C", "mylar", "10 MeV/u")        # mg/cm2
    ravost.range("alpha", "Si", np.geomspace(0.1, 100, 50), unit="um")

energy: a float in MeV/u, an array of them (the result has its shape), or a text with
    its unit ("10 MeV/u", "120 MeV") or a list of such texts.
unit: "mg/cm2" (default), or any thickness unit ("um", "mm", "g/cm2", "atoms/cm2");
    linear units need the material's density.
omega: eV (irrelevant to the range); model: "fit" or "evaluated".
)doc");
  auto oneOff = [&m](const char* name, Quantity q, const char* doc) {
    m.def(
        name,
        [q](IonArg ion, MaterialArg material, EnergyArg energy, OmegaArg omega,
            const std::string& model) {
          const phys::Calculator c(*ion, *material, MakeConditions(omega, model));
          return Evaluate(c, energy, q);
        },
        py::arg("ion"), py::arg("material"), py::arg("energy"), py::kw_only(),
        py::arg("omega") = 250.0, py::arg("model") = "fit", doc);
  };
  oneOff("stopping", Quantity::Stopping, R"doc(
Stopping power in MeV/(mg/cm2) of `ion` in `material` at `energy`.

energy: a float in MeV/u, an array of them (the result has its shape), or a text with
    its unit ("10 MeV/u", "120 MeV") or a list of such texts.
model: "fit" or "evaluated".
)doc");
  oneOff("rel", Quantity::Rel, R"doc(
Restricted energy loss REL in MeV/(mg/cm2) of `ion` in `material` at `energy`: the
loss to delta electrons of energy up to `omega` (eV, or a text such as "1 keV"; default
250 eV).

energy: a float in MeV/u, an array of them (the result has its shape), or a text with
    its unit ("10 MeV/u", "120 MeV") or a list of such texts.
)doc");
  oneOff("calculate", Quantity::All, R"doc(
Range (mg/cm2), stopping power and REL (MeV/(mg/cm2)) of `ion` in `material` at
`energy` (MeV/u, or texts with their units), as StoppingValues: floats for one energy,
arrays for an array.
)doc");

  // ---- Traverse ----------------------------------------------------------------------
  BindSpread(m);
  py::class_<phys::LayerPassage>(m, "LayerPassage", "What happens to the ion in one layer.")
      .def_readonly("entry_energy", &phys::LayerPassage::entryEnergy, "MeV, in front of the layer.")
      .def_readonly("loss", &phys::LayerPassage::loss, "MeV lost in the layer.")
      .def_readonly("exit_energy", &phys::LayerPassage::exitEnergy,
                    "MeV behind the layer; 0 when the ion stops in it.")
      .def_readonly("stopped", &phys::LayerPassage::stopped, "Whether the ion stops in the layer.")
      .def_property_readonly(
          "stop_depth",
          [](const phys::LayerPassage& p) {
            return p.stopped ? py::object(py::float_(p.stopDepth)) : py::object(py::none());
          },
          "mg/cm2 from the layer's front where the ion stops, or None.")
      .def("__repr__", [](const phys::LayerPassage& p) {
        std::string out = "LayerPassage(entry_energy=" + Number(p.entryEnergy) +
                          ", loss=" + Number(p.loss) + ", exit_energy=" + Number(p.exitEnergy);
        if (p.stopped) out += ", stopped at " + Number(p.stopDepth) + " mg/cm2";
        return out + ")";
      });

  py::class_<phys::Traversal>(m, "Traversal", R"doc(
The ion through a stack: one LayerPassage per layer reached, in order.
Energies in MeV, depths in mg/cm2.
)doc")
      .def_readonly("layers", &phys::Traversal::layers, "A list of LayerPassage.")
      .def_readonly("exit_energy", &phys::Traversal::exitEnergy,
                    "MeV behind the last layer; 0 when the ion stops.")
      .def_readonly("stopped", &phys::Traversal::stopped, "Whether the ion stops in the stack.")
      .def_property_readonly(
          "stop_layer",
          [](const phys::Traversal& t) {
            return t.stopped ? py::object(py::int_(t.stopLayer)) : py::object(py::none());
          },
          "Index (from 0) of the layer where the ion stops, or None.")
      .def("__repr__", [](const phys::Traversal& t) {
        std::string out = "Traversal(" + std::to_string(t.layers.size()) + " layers, ";
        if (t.stopped) return out + "stopped in layer " + std::to_string(t.stopLayer) + ")";
        return out + "exit_energy=" + Number(t.exitEnergy) + ")";
      });

  py::class_<Profile>(m, "DepthProfile", R"doc(
Energy and stopping power against depth through a stack, sampled for plotting.

depth: mg/cm2 from the stack's front; energy: MeV; stopping: MeV/(mg/cm2); layer: the
index of each point's layer; boundaries: mg/cm2, the front of every layer and the back
of the last; stop_depth: mg/cm2 where the ion stops, or None; stop_layer: its index or
None; sigma_energy: MeV, 1 sigma of the energy at each point (the straggling of the
depth in front of it, with the stack's spread options), NaN from the stop on.
)doc")
      .def_readonly("depth", &Profile::depth)
      .def_readonly("energy", &Profile::energy)
      .def_readonly("stopping", &Profile::stopping)
      .def_readonly("layer", &Profile::layer)
      .def_readonly("boundaries", &Profile::boundaries)
      .def_readonly("stop_depth", &Profile::stopDepth)
      .def_readonly("stop_layer", &Profile::stopLayer)
      .def_readonly("sigma_energy", &Profile::sigmaEnergy);

  py::class_<Stack>(m, "Stack", R"doc(
A stack of layers prepared for one ion.

    s = Stack("12C", [Layer(mylar, 2.8), Layer(si, 69.9)])
    s.traverse(600.0)                          # a Traversal
    s.exit_energy(numpy.linspace(100, 900))    # MeV behind the stack, per energy
    s.traverse_beam(600.0).sigma_e             # MeV, the energy spread behind each layer
    s.spread(numpy.linspace(100, 900)).tof     # ns in each layer, per energy

Energies are total kinetic energies in MeV, thicknesses and depths mg/cm2.

The spread of the beam (traverse_beam, spread, profile's sigma_energy) is an addition to
the stopping model, worked out around its mean values (docs/straggling.md). Its options:
charge: the charge state for B rho (1..Z; None: fully stripped); straggling: "ls"
(Lindhard-Sorensen, default) or "bohr" (Bohr's, relativistic); sigma_e: the incident
beam's own energy spread, 1 sigma (MeV, or a text with its unit); sigma_theta: its own
angular spread, 1 sigma (mrad).
)doc")
      .def(py::init([](IonArg ion, LayersArg layers, OmegaArg omega, const std::string& model, py::object charge,
                       const std::string& straggling, EnergyArg sigmaEnergy, py::object sigmaTheta) {
             const phys::SpreadOptions o = ReadSpreadOptions(*ion, charge, straggling, sigmaEnergy, sigmaTheta);
             return Stack(*ion, std::move(layers.layers), MakeConditions(omega, model), o);
           }),
           py::arg("ion"), py::arg("layers"), py::kw_only(), py::arg("omega") = 250.0,
           py::arg("model") = "fit", py::arg("charge") = py::none(), py::arg("straggling") = "ls",
           py::arg("sigma_e") = 0.0, py::arg("sigma_theta") = 0.0)
      .def_readonly("ion", &Stack::ion, "The ion.")
      .def_readonly("layers", &Stack::layers, "The layers, a list of Layer.")
      .def("__len__", [](const Stack& s) { return s.layers.size(); })
      .def(
          "traverse",
          [](const Stack& s, EnergyArg energy) {
            const Energies e = ReadEnergies(energy, EnergyKind::Total, s.ion.a(), "energy");
            if (!e.scalar) throw py::type_error("traverse takes one energy; use exit_energy or losses for arrays");
            py::gil_scoped_release release;
            return s.prepared.Traverse(e.value);
          },
          py::arg("energy"),
          "The ion entering the first layer with `energy` (MeV, or a text such as \"600 MeV\"): a "
          "Traversal.")
      .def(
          "exit_energy",
          [](const Stack& s, EnergyArg energy) {
            const Energies e = ReadEnergies(energy, EnergyKind::Total, s.ion.a(), "energy");
            Doubles out = e.scalar ? Doubles(std::vector<py::ssize_t>{}) : EmptyLike(e.array);
            double* o = out.mutable_data();
            {
              py::gil_scoped_release release;
              for (std::size_t i = 0; i < e.size(); ++i)
                o[i] = s.prepared.Traverse(e.data()[i]).exitEnergy;
            }
            return Shaped(e, std::move(out));
          },
          py::arg("energy"),
          "MeV behind the last layer for `energy` MeV in front (a float or an array); 0 where "
          "the ion stops.")
      .def(
          "losses",
          [](const Stack& s, EnergyArg energy) {
            const Energies e = ReadEnergies(energy, EnergyKind::Total, s.ion.a(), "energy");
            std::vector<py::ssize_t> shape;
            if (!e.scalar) shape.assign(e.array.shape(), e.array.shape() + e.array.ndim());
            shape.push_back(static_cast<py::ssize_t>(s.layers.size()));
            Doubles out(shape);
            double* o = out.mutable_data();
            const std::size_t n = s.layers.size();
            {
              py::gil_scoped_release release;
              for (std::size_t i = 0; i < e.size(); ++i) {
                const phys::Traversal t = s.prepared.Traverse(e.data()[i]);
                for (std::size_t k = 0; k < n; ++k)
                  o[i * n + k] = k < t.layers.size() ? t.layers[k].loss : 0.0;
              }
            }
            return out;
          },
          py::arg("energy"), R"doc(
The loss in MeV in every layer for `energy` MeV in front: an array of shape
energy.shape + (number of layers,); 0 in the layers behind the one where the ion stops.
)doc")
      .def(
          "traverse_beam",
          [](const Stack& s, EnergyArg energy) {
            const double e = ReadEnergy(energy, EnergyKind::Total, s.ion.a(), "energy");
            const phys::BeamStack& beam = s.beam();
            phys::BeamTraversal b;
            {
              py::gil_scoped_release release;
              b = beam.Traverse(e);
            }
            return MakeBeamRecord(b, s.options);
          },
          py::arg("energy"), R"doc(
The ion entering the first layer with `energy` (MeV, or a text such as "600 MeV"), with
the spread of the beam behind every layer: a BeamTraversal (mean energies, sigma_e MeV,
sigma_stop mg/cm2, sigma_theta mrad, tof and tof_sum ns, beta, gamma, p MeV/c, brho T m,
one entry per layer reached).
)doc")
      .def(
          "spread",
          [](const Stack& s, EnergyArg energy) {
            return MakeBeamArrays(s.beam(), ReadEnergies(energy, EnergyKind::Total, s.ion.a(), "energy"));
          },
          py::arg("energy"), R"doc(
The spread behind every layer for `energy` MeV in front (a float, an array of any shape
or texts with their units): a BeamSpread whose arrays have the shape energy.shape +
(number of layers,), NaN behind the layer where the ion stops.
)doc")
      .def(
          "profile",
          [](const Stack& s, EnergyArg energy, int points) {
            return MakeProfile(s, ReadEnergy(energy, EnergyKind::Total, s.ion.a(), "energy"), points);
          },
          py::arg("energy"), py::arg("points") = 100, R"doc(
Energy and stopping power against depth for the ion entering with `energy` (MeV, or a
text such as "600 MeV"): a DepthProfile with `points` samples per layer, more towards
the end of the range, and the energy spread (1 sigma, MeV) at every sample.
)doc");

  m.def(
      "traverse",
      [](IonArg ion, LayersArg layers, EnergyArg energy, OmegaArg omega, const std::string& model) {
        const Energies e = ReadEnergies(energy, EnergyKind::Total, ion->a(), "energy");
        if (!e.scalar) throw py::type_error("traverse takes one energy; use Stack.exit_energy or Stack.losses for arrays");
        return phys::Traverse(*ion, layers.layers, e.value, MakeConditions(omega, model));
      },
      py::arg("ion"), py::arg("layers"), py::arg("energy"), py::kw_only(), py::arg("omega") = 250.0,
      py::arg("model") = "fit", R"doc(
The ion entering the first of `layers` with `energy` MeV (total), through each in
order: a Traversal (per layer entry energy, loss, exit energy in MeV, where it stops).
)doc");

  m.def(
      "traverse_beam",
      [](IonArg ion, LayersArg layers, EnergyArg energy, OmegaArg omega, const std::string& model,
         py::object charge, const std::string& straggling, EnergyArg sigmaEnergy, py::object sigmaTheta) {
        const double e = ReadEnergy(energy, EnergyKind::Total, ion->a(), "energy");
        const phys::SpreadOptions o = ReadSpreadOptions(*ion, charge, straggling, sigmaEnergy, sigmaTheta);
        const phys::Conditions c = MakeConditions(omega, model);
        phys::BeamTraversal b;
        {
          py::gil_scoped_release release;
          b = phys::TraverseBeam(*ion, layers.layers, e, c, o);
        }
        return MakeBeamRecord(b, o);
      },
      py::arg("ion"), py::arg("layers"), py::arg("energy"), py::kw_only(), py::arg("omega") = 250.0,
      py::arg("model") = "fit", py::arg("charge") = py::none(), py::arg("straggling") = "ls",
      py::arg("sigma_e") = 0.0, py::arg("sigma_theta") = 0.0, R"doc(
The ion entering the first of `layers` with `energy` MeV (total, or a text such as
"50 MeV/u"), with the spread of the beam behind every layer: a BeamTraversal.

    t = ravost.traverse_beam("12C", ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"], "50 MeV/u")
    t.exit_energy, t.sigma_e, t.sigma_theta, t.tof   # MeV, MeV, mrad, ns per layer

charge: the charge state for B rho (1..Z; None: fully stripped); straggling: "ls"
(Lindhard-Sorensen, default) or "bohr"; sigma_e: the incident beam's own energy spread
(1 sigma, MeV or a text with its unit); sigma_theta: its own angular spread (1 sigma,
mrad). For many energies prepare a Stack and use Stack.spread.
)doc");

  m.def(
      "energy_behind",
      [](IonArg ion, py::object layerArg, EnergyArg energy, OmegaArg omega,
         const std::string& model) {
        const phys::Layer layer = ToLayer(layerArg);
        const phys::Calculator c(*ion, layer.material, MakeConditions(omega, model));
        return EnergyBehindOf(c, energy, layer.thickness);
      },
      py::arg("ion"), py::arg("layer"), py::arg("energy"), py::kw_only(), py::arg("omega") = 250.0,
      py::arg("model") = "fit", R"doc(
The total kinetic energy (MeV) behind `layer` (a Layer or its text, "Si 300um") for
the ion entering with `energy` MeV (a float, an array or a text such as "600 MeV"); 0
where it stops inside.
)doc");

  // ---- Inverse solvers ---------------------------------------------------------------
  py::class_<phys::Solution>(m, "Solution", R"doc(
The answer of an inverse solver: found and value, or not found and why.

float(solution) is the value, or raises ValueError with the reason; bool(solution) says
whether there is one.
)doc")
      .def_readonly("found", &phys::Solution::found, "Whether there is a solution.")
      .def_property_readonly(
          "value",
          [](const phys::Solution& s) {
            return s.found ? py::object(py::float_(s.value)) : py::object(py::none());
          },
          "The answer in the unit the solver names, or None.")
      .def_readonly("why", &phys::Solution::why, "When not found: the reason.")
      .def("__bool__", [](const phys::Solution& s) { return s.found; })
      .def("__float__",
           [](const phys::Solution& s) {
             if (!s.found) throw ravost::Error("no solution: " + s.why);
             return s.value;
           })
      .def("__repr__", &SolutionRepr);

  py::class_<phys::LossSolutions>(m, "LossSolutions", R"doc(
The incident energies (MeV) that give a measured loss in one layer: below and above the
loss maximum (both Solution), whether the ion stops in the layer at the lower one, the
largest loss the layer can see and the incident energy that gives it (MeV).
)doc")
      .def_readonly("below", &phys::LossSolutions::below, "The lower incident energy, MeV.")
      .def_readonly("above", &phys::LossSolutions::above, "The higher incident energy, MeV.")
      .def_readonly("below_stops", &phys::LossSolutions::belowStops,
                    "At the lower energy the ion stops in the layer.")
      .def_readonly("maximum_loss", &phys::LossSolutions::maximumLoss,
                    "MeV, the largest loss the layer can see.")
      .def_readonly("energy_at_maximum", &phys::LossSolutions::energyAtMaximum,
                    "MeV, the incident energy that gives it.")
      .def("__repr__", [](const phys::LossSolutions& l) {
        return "LossSolutions(below=" + SolutionRepr(l.below) + ", above=" + SolutionRepr(l.above) +
               ", maximum_loss=" + Number(l.maximumLoss) + ")";
      });

  m.def(
      "thickness_for_residual",
      [](IonArg ion, MaterialArg material, EnergyArg energy, EnergyArg residual,
         const std::string& unit, OmegaArg omega, const std::string& model) {
        const int a = ion->a();
        phys::Solution s = phys::ThicknessForResidual(
            *ion, *material, ReadEnergy(energy, EnergyKind::Total, a, "energy"),
            ReadEnergy(residual, EnergyKind::Total, a, "residual"), MakeConditions(omega, model));
        if (s.found) s.value /= MgCm2PerUnit(unit, *material);
        return s;
      },
      py::arg("ion"), py::arg("material"), py::arg("energy"), py::arg("residual"), py::kw_only(),
      py::arg("unit") = "mg/cm2", py::arg("omega") = 250.0, py::arg("model") = "fit", R"doc(
Degrader design: the thickness of `material` that takes the ion from `energy` down to
`residual` (total energies: MeV, or texts such as "600 MeV" or "20 MeV/u"), in mg/cm2 or
in `unit` ("um", ...). A Solution.
)doc");
  m.def(
      "incident_for_residual",
      [](IonArg ion, LayersArg layers, EnergyArg residual, OmegaArg omega, const std::string& model) {
        return phys::IncidentForResidual(*ion, layers.layers,
                                         ReadEnergy(residual, EnergyKind::Total, ion->a(), "residual"),
                                         MakeConditions(omega, model));
      },
      py::arg("ion"), py::arg("layers"), py::arg("residual"), py::kw_only(), py::arg("omega") = 250.0,
      py::arg("model") = "fit", R"doc(
The incident energy (MeV) in front of `layers` that leaves `residual` (MeV, > 0, or a
text with its unit) behind the last one. A Solution.
)doc");
  m.def(
      "incident_for_loss",
      [](IonArg ion, LayersArg layers, long layer, EnergyArg loss, OmegaArg omega,
         const std::string& model) {
        const std::size_t i = LayerIndex(layer, layers.layers.size());
        return phys::IncidentForLoss(*ion, layers.layers, i,
                                     ReadEnergy(loss, EnergyKind::Total, ion->a(), "loss"),
                                     MakeConditions(omega, model));
      },
      py::arg("ion"), py::arg("layers"), py::arg("layer"), py::arg("loss"), py::kw_only(),
      py::arg("omega") = 250.0, py::arg("model") = "fit", R"doc(
The incident energies (MeV) in front of `layers` whose loss in layer number `layer`
(from 0; negative from the end) is `loss` (MeV, or a text with its unit). The loss
rises while the ion stops in the layer, peaks, and falls as it gets faster, so a loss
below the peak has two answers: LossSolutions with `below` and `above`.
)doc");
  m.def(
      "punch_through",
      [](IonArg ion, LayersArg layers, OmegaArg omega, const std::string& model) {
        return phys::PunchThrough(*ion, layers.layers, MakeConditions(omega, model));
      },
      py::arg("ion"), py::arg("layers"), py::kw_only(), py::arg("omega") = 250.0, py::arg("model") = "fit",
      "The least incident energy (MeV) with which the ion gets through every layer. A Solution.");
  m.def(
      "energy_for_range",
      [](IonArg ion, MaterialArg material, ThicknessArg range, OmegaArg omega, const std::string& model) {
        return phys::EnergyForRange(*ion, *material, ReadThickness(range, *material, "range"),
                                    MakeConditions(omega, model));
      },
      py::arg("ion"), py::arg("material"), py::arg("range"), py::kw_only(), py::arg("omega") = 250.0,
      py::arg("model") = "fit",
      "The total kinetic energy (MeV) whose range in `material` is `range` (mg/cm2, or a text "
      "with its unit such as \"300 um\"). A Solution.");

  // ---- The material table -----------------------------------------------------------
  py::class_<matter::TableMaterial>(m, "TableMaterial", R"doc(
A material of the table: its names, composition and reference conditions.
Material(entry.short_name) makes it.
)doc")
      .def_property_readonly("name", [](const matter::TableMaterial& t) { return std::string(t.name); },
                             "The table's name, e.g. \"G4_MYLAR\".")
      .def_property_readonly("short_name", [](const matter::TableMaterial& t) { return std::string(t.shortName); },
                             "What outputs call it, e.g. \"mylar\".")
      .def_property_readonly(
          "aliases",
          [](const matter::TableMaterial& t) {
            std::vector<std::string> out(t.aliases.begin(), t.aliases.end());
            out.insert(out.end(), t.formulaAliases.begin(), t.formulaAliases.end());
            return out;
          },
          "Further names and formulas it is found by.")
      .def_property_readonly("formula", [](const matter::TableMaterial& t) { return std::string(t.formula); },
                             "Chemical formula, or \"\".")
      .def_property_readonly("composition", &matter::CompositionText,
                             "The formula, or the composition by mass.")
      .def_readonly("density", &matter::TableMaterial::density, "g/cm3 at the reference conditions.")
      .def_readonly("mean_excitation", &matter::TableMaterial::meanExcitation,
                    "eV, the table's I-value (0 where it gives none).")
      .def_property_readonly("state", [](const matter::TableMaterial& t) { return std::string(matter::PhaseName(t.phase)); },
                             "\"solid\", \"liquid\" or \"gas\".")
      .def_readonly("temperature", &matter::TableMaterial::temperature, "K, of a gas's density.")
      .def_readonly("pressure", &matter::TableMaterial::pressure, "Pa, of a gas's density.")
      .def("__repr__", [](const matter::TableMaterial& t) {
        return "TableMaterial('" + std::string(t.shortName) + "', " + matter::CompositionText(t) + ", " +
               Number(t.density) + " g/cm3, " + std::string(matter::PhaseName(t.phase)) + ")";
      });
  m.def(
      "materials",
      [](const std::string& search) {
        std::vector<const matter::TableMaterial*> found = matter::SearchMaterials(search);
        py::list out;
        for (const matter::TableMaterial* t : found) out.append(py::cast(*t, py::return_value_policy::copy));
        return out;
      },
      py::arg("search") = "", R"doc(
The table's materials whose name, short name, alias or formula contains `search`
(without regard to case); all of them by default. A list of TableMaterial.

    [t.short_name for t in ravost.materials("iodide")]
)doc");
}

}  // namespace ravost::python
