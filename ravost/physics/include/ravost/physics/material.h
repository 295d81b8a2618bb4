// A stopping material: any number of elements, gas or condensed, with a density.
// Prepared once when it is made, then immutable; copies share the prepared data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ravost/physics/detail/fit_model.h"

namespace ravost::physics {

enum class Phase { Solid, Liquid, Gas };

// How the amounts of the components are given.
enum class Basis {
  Atoms,         // relative numbers of atoms (water: H 2, O 1)
  MassFraction,  // mass fractions (normalised to a sum of 1)
};

struct Component {
  int z = 0;          // atomic number, 1..kMaxZ
  double a = 0;       // atomic mass in u (the mass number for the model), 1..kMaxMassNumber
  double amount = 0;  // relative number of atoms or mass fraction, as the basis says; > 0
};

struct MaterialSpec {
  // How outputs name the material ("mylar", "H2O"); when empty a name is made from the
  // composition.
  std::string name{};
  std::vector<Component> components{};
  Basis basis = Basis::Atoms;
  // Only a gas takes the elements' gaseous mean excitation energies in the range-fit
  // model; a liquid counts as condensed.
  Phase phase = Phase::Solid;
  // g/cm^3. Needed only to turn linear thicknesses and ranges into areal ones and back.
  std::optional<double> density{};
  // eV: replaces the mean excitation energy that the model works out from its element
  // data (the default).
  std::optional<double> meanExcitation{};
  // The material's entry in the evaluated tables, when it has one: the NIST/ICRU
  // material number (an element is its Z; water 276, dry air 104, Mylar 222,
  // polyethylene 221, graphite 906) and the table's mean excitation energy (eV).
  int referenceId = 0;
  std::optional<double> referenceMeanExcitation{};
};

class Material {
 public:
  // Checks and prepares the material; throws ravost::Error naming the first bad field
  // (no components, Z outside 1..kMaxZ, A outside 1..kMaxMassNumber, an amount, density
  // or mean excitation energy that is not a positive finite number).
  explicit Material(MaterialSpec spec);

  const MaterialSpec& spec() const { return data_->spec; }
  const std::string& name() const { return data_->name; }
  bool gas() const { return data_->spec.phase == Phase::Gas; }
  // g/cm^3, when known.
  std::optional<double> density() const { return data_->spec.density; }
  // A copy with another density (g/cm^3).
  Material WithDensity(double density) const;

  // The mean excitation energy (eV) the range-fit model uses, and whether it was given
  // (true) or worked out from the model's element data (false).
  double meanExcitation() const { return data_->averages.meanExcitation; }
  bool meanExcitationGiven() const { return data_->spec.meanExcitation.has_value(); }
  // (A/Z)eff of the model.
  double aOverZ() const { return data_->averages.aOverZ; }

  // The composition as relative numbers of atoms, normalised to a sum of 1, and as mass
  // fractions (sum 1), in the order given.
  const std::vector<double>& atomFractions() const { return data_->atomFractions; }
  const std::vector<double>& massFractions() const { return data_->massFractions; }

  // The range-fit model's prepared data.
  const detail::MaterialCache& fit() const { return data_->cache; }
  const detail::FitAverages& fitAverages() const { return data_->averages; }
  const std::vector<detail::FitElement>& fitElements() const { return data_->elements; }

 private:
  struct Data {
    MaterialSpec spec;
    std::string name;
    std::vector<detail::FitElement> elements;
    detail::FitAverages averages;
    detail::MaterialCache cache;
    std::vector<double> atomFractions;
    std::vector<double> massFractions;
  };
  std::shared_ptr<const Data> data_;
};

// Thickness conversions through the material's density: 1 um of density rho g/cm^3 is
// 0.1 rho mg/cm^2. Throw ravost::Error when the material has no density.
double MicrometresToMgCm2(double micrometres, const Material& material);
double MgCm2ToMicrometres(double mgCm2, const Material& material);

}  // namespace ravost::physics
