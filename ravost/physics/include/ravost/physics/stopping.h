// Range, stopping power and restricted energy loss (REL) of an ion in a material.
//
// Units: energies per nucleon in MeV/u (the kinetic energy divided by the mass number
// A), total kinetic energies in MeV, areal thicknesses and ranges in mg/cm^2, stopping
// power and REL in MeV per mg/cm^2 (the loss of the ion's total kinetic energy per unit
// of areal density), omega in eV.
#pragma once

#include <cmath>
#include <memory>
#include <span>

#include "ravost/physics/conditions.h"
#include "ravost/physics/ion.h"
#include "ravost/physics/material.h"

namespace ravost::physics {

// Highest energy per nucleon of the range-fit model, MeV/u: the high-energy fit keeps a
// rising range only up to about 40 GeV per nucleon, so the model stops well inside.
inline constexpr double kMaxFitEnergyPerNucleon = 1.0e4;

// The mean excitation energy (eV) `model` takes for `material`: the range-fit model's own
// (Material::meanExcitation()); for the evaluated model the one given, else the NIST
// table's, else the Bragg log-average of the NIST element values.
double MeanExcitation(const Material& material, Model model);

struct StoppingValues {
  double range = 0;     // mg/cm^2
  double stopping = 0;  // MeV/(mg/cm^2)
  double rel = 0;       // MeV/(mg/cm^2), the loss to delta electrons of up to omega
};

namespace detail {
struct EvaluatedCurves;  // the evaluated model's prepared curves (evaluated.h)
struct SolverAccess;     // the inverse solvers' view of a calculator (solve.cpp)
}

// One ion in one material under given conditions, prepared for repeated questions.
// Immutable and cheap to copy; safe to share between threads.
class Calculator {
 public:
  Calculator(const Ion& ion, const Material& material, const Conditions& conditions = Conditions());

  const Ion& ion() const { return ion_; }
  const Material& material() const { return material_; }
  const Conditions& conditions() const { return conditions_; }

  // Highest energy per nucleon the model answers for (MeV/u).
  double maxEnergyPerNucleon() const;
  // Lowest energy per nucleon above 0 with values of the model's own (MeV/u): 0 for the
  // range fit (it answers down to 0), the first energy of the evaluated tables.
  double minEnergyPerNucleon() const;

  // R, S and REL at `energyPerNucleon` (MeV/u). 0 gives zeros (the ion at rest); a
  // negative, NaN, too high or (evaluated model) too low energy throws ravost::Error.
  StoppingValues At(double energyPerNucleon) const;
  // The same for every energy of `energiesPerNucleon` into `out` (same size), several
  // energies at a time (SIMD); equal to the one-energy query within two units in the last
  // place of a float. Every energy is checked before any is computed.
  void At(std::span<const double> energiesPerNucleon, std::span<StoppingValues> out) const;
  // The same into three arrays of the energies' size (mg/cm^2, MeV/(mg/cm^2)).
  void At(std::span<const double> energiesPerNucleon, std::span<double> range,
          std::span<double> stopping, std::span<double> rel) const;
  // The range alone (mg/cm^2).
  double Range(double energyPerNucleon) const;

  // The total kinetic energy (MeV) behind a layer of `thickness` mg/cm^2 (>= 0; 0 leaves
  // the energy as it is) for the ion entering with `energy` MeV (>= 0); 0 when it stops
  // inside.
  double EnergyBehind(double energy, double thickness) const;
  // The total kinetic energy (MeV) whose range is `range` mg/cm^2 (>= 0). Throws
  // ravost::Error when the range lies beyond the model's highest energy.
  double EnergyForRange(double range) const;
  // The total kinetic energy (MeV) in front of a layer of `thickness` mg/cm^2 (>= 0) that
  // leaves `behind` MeV (>= 0; 0: the least energy that gets through). Throws
  // ravost::Error when that lies beyond the model's highest energy.
  double EnergyInFront(double behind, double thickness) const;

 private:
  friend struct detail::SolverAccess;
  // A layer crossed: the energy behind it and the stopping powers in front and behind
  // (MeV/(mg/cm^2), unrounded; behind: at the root finder's last point).
  struct Crossing {
    double exit = 0;
    double entryStopping = 0;
    double exitStopping = 0;
  };
  // EnergyBehind without the checks, starting from `exitGuess` when it lies in (0, energy).
  Crossing Cross(double energy, double thickness, double exitGuess) const;
  struct RangeAndStopping {
    double range;     // mg/cm^2
    double stopping;  // MeV/(mg/cm^2)
  };
  // A point of the range-energy relation for the root finder.
  struct RangePoint {
    double energy;  // MeV, total
    double lnT;     // ln(1.008 energy / A)
    double range;   // mg/cm^2, before rounding to single precision
    double stopping;
  };
  RangePoint Point(double energy) const;
  // EnergyInFront without the checks; NaN beyond the model's highest energy. The
  // stopping powers behind the layer and in front of it (at the root finder's last
  // point) go to `sBehind` and `sInFront` when given. A `guess` above `behind` (a nearby
  // answer moved along, from a search that asks for many) is where the root finder starts.
  // `behindPoint`, when given, is Point(behind).
  double InFront(double behind, double thickness, double* sBehind = nullptr,
                 double* sInFront = nullptr, double guess = 0,
                 const RangePoint* behindPoint = nullptr) const;
  // The range-fit model scales its values linearly below the scaling energy: Point(energy)
  // for an energy below it from the values at it (AtScaling()), to the same bits.
  RangeAndStopping AtScaling() const;
  RangePoint PointBelowScaling(double energy, const RangeAndStopping& atScaling) const;
  // The first guess for the energy whose range is `target`, from the local power law at
  // `from`, evaluated; energy 0 when that leaves (0, hi). ln(target / from.range), the
  // root finder's value at `from`, goes to `lnRatio`.
  RangePoint FirstGuess(const RangePoint& from, double target, double hi, double& lnRatio) const;
  RangePoint PointAt(double energy, double lnT) const;
  StoppingValues Checked(double energyPerNucleon) const;
  RangeAndStopping UncheckedRangeAndStopping(double energyPerNucleon) const;
  double UncheckedRange(double energyPerNucleon) const;
  void CheckEnergy(double energyPerNucleon) const;
  void CheckEnergies(std::span<const double> energiesPerNucleon) const;
  // The total energy in (0, hi) whose range is `target` (range(hi) >= target), from a
  // first guess and, when known, an earlier point (energy 0 when there is none); the
  // stopping power at the last point evaluated goes to `lastStopping` when given.
  // ln(target / earlier.range) may be given as `lnRatioEarlier` (NaN: worked out here).
  double InvertRange(double target, RangePoint guess, RangePoint earlier, double hi,
                     double* lastStopping = nullptr, double lnRatioEarlier = NAN) const;

  Ion ion_;
  Material material_;
  Conditions conditions_;
  detail::MaterialCache fit_;
  detail::FitConditions fitConditions_;
  std::shared_ptr<const detail::EvaluatedCurves> evaluated_;
};

// One-off forms of the calculator's questions.
StoppingValues Stopping(const Ion& ion, const Material& material, double energyPerNucleon,
                        const Conditions& conditions = Conditions());
double Range(const Ion& ion, const Material& material, double energyPerNucleon,
             const Conditions& conditions = Conditions());

}  // namespace ravost::physics
