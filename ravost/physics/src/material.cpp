// Materials: checked, prepared once, then shared.
#include "ravost/physics/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/data/elements.h"
#include "ravost/physics/error.h"
#include "ravost/physics/ion.h"
#include "message_number.h"

namespace ravost::physics {

namespace {

using detail::Number;

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0; }

// "H2O", "C5H4O2", or with fractional amounts "C1H1.5".
std::string CompositionName(const MaterialSpec& spec) {
  std::string name;
  for (const Component& c : spec.components) {
    const data::ElementInfo* e = data::Element(c.z);
    if (e) {
      name += e->symbol;
    } else {
      name += 'Z';
      name += std::to_string(c.z);
    }
    if (spec.basis == Basis::MassFraction) {
      name += ':';
      name += Number(c.amount);
    } else if (c.amount != 1) {
      name += Number(c.amount);
    }
  }
  if (spec.basis == Basis::MassFraction) name += " (by mass)";
  return name;
}

void Check(const MaterialSpec& spec) {
  const std::string what = spec.name.empty() ? "material" : "material \"" + spec.name + "\"";
  if (spec.components.empty()) throw Error(what + " has no elements");
  for (std::size_t k = 0; k < spec.components.size(); ++k) {
    const Component& c = spec.components[k];
    const std::string element = what + ", element " + std::to_string(k + 1) + ": ";
    if (c.z < 1 || c.z > kMaxZ)
      throw Error(element + "Z = " + std::to_string(c.z) + " is outside 1.." +
                  std::to_string(kMaxZ));
    if (!(c.a >= 1 && c.a <= kMaxMassNumber))
      throw Error(element + "A = " + Number(c.a) + " is outside 1.." +
                  std::to_string(kMaxMassNumber));
    if (!PositiveFinite(c.amount))
      throw Error(element + "the amount " + Number(c.amount) + " is not a positive number");
  }
  if (spec.density && !PositiveFinite(*spec.density))
    throw Error(what + ": the density " + Number(*spec.density) +
                " g/cm3 is not a positive number");
  // The fit needs ln(ln I): I above e eV; below 1 eV no material has ever been measured.
  if (spec.meanExcitation && !(std::isfinite(*spec.meanExcitation) &&
                               *spec.meanExcitation >= 3 && *spec.meanExcitation <= 1e5))
    throw Error(what + ": the mean excitation energy " + Number(*spec.meanExcitation) +
                " eV is outside 3..100000 eV");
  if (spec.referenceMeanExcitation && !PositiveFinite(*spec.referenceMeanExcitation))
    throw Error(what + ": the reference mean excitation energy " +
                Number(*spec.referenceMeanExcitation) + " eV is not a positive number");
}

}  // namespace

Material::Material(MaterialSpec spec) {
  Check(spec);
  auto data = std::make_shared<Data>();
  data->name = spec.name.empty() ? CompositionName(spec) : spec.name;

  // The model takes relative numbers of atoms; mass fractions become w_k / A_k.
  const std::size_t n = spec.components.size();
  data->elements.resize(n);
  double atomSum = 0, massSum = 0;
  std::vector<double> atoms(n), masses(n);
  double largest = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Component& c = spec.components[k];
    atoms[k] = spec.basis == Basis::Atoms ? c.amount : c.amount / c.a;
    largest = std::max(largest, atoms[k]);
  }
  // The model keeps the proportions in single precision: amounts beyond its range (a
  // formula such as "1e40 D" written out) are taken relative to the largest, which leaves
  // every ordinary material exactly as given.
  const double scale = largest > 1e30 || largest < 1e-30 ? 1 / largest : 1;
  for (std::size_t k = 0; k < n; ++k) {
    const Component& c = spec.components[k];
    masses[k] = atoms[k] * c.a;
    atomSum += atoms[k];
    massSum += masses[k];
    detail::FitElement& el = data->elements[k];
    el.proportion = static_cast<float>(atoms[k] * scale);
    el.z = static_cast<std::int16_t>(c.z);
    el.a = static_cast<float>(c.a);
  }
  for (std::size_t k = 0; k < n; ++k) {
    data->atomFractions.push_back(atoms[k] / atomSum);
    data->massFractions.push_back(masses[k] / massSum);
  }
  if (!(atomSum > 0) || !std::isfinite(atomSum))
    throw Error("material \"" + data->name + "\": the amounts cannot be normalised");

  data->averages = detail::PrepareElements(data->elements, spec.phase == Phase::Gas);
  if (spec.meanExcitation)
    data->averages =
        detail::WithMeanExcitation(data->averages, static_cast<float>(*spec.meanExcitation));
  data->cache = detail::MakeMaterialCache(data->averages, data->elements);
  data->spec = std::move(spec);
  data_ = std::move(data);
}

Material Material::WithDensity(double density) const {
  MaterialSpec spec = data_->spec;
  spec.density = density;
  spec.name = data_->name;
  return Material(std::move(spec));
}

double MicrometresToMgCm2(double micrometres, const Material& material) {
  if (!material.density())
    throw Error("a thickness in micrometres needs the density of \"" + material.name() +
                "\"; give one or use mg/cm2");
  return 0.1 * micrometres * *material.density();
}

double MgCm2ToMicrometres(double mgCm2, const Material& material) {
  if (!material.density())
    throw Error("a length in micrometres needs the density of \"" + material.name() + "\"");
  return 10.0 * mgCm2 / *material.density();
}

}  // namespace ravost::physics
