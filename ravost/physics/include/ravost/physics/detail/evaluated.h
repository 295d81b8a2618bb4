// The evaluated-table stopping model's prepared curves for one ion in one material.
//
// Electronic stopping comes from the evaluated tables (PSTAR, ASTAR, ICRU 73) where they
// hold the ion in the material; otherwise from the material's table of another ion times
// the ratio of the two ions' stopping in its elements, or from Bragg additivity over the
// elements; ions heavier than argon are scaled from argon with the Hubert-Bimbot-Gauvin
// effective charges. docs/validation.md describes the rules and measures them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ravost/physics/stopping.h"

namespace ravost::physics::detail {

// What the model may use; the validation leaves tables out to measure the rules that
// stand in for them.
struct EvaluatedOptions {
  // Tables left out, as (material number, ion Z); ion Z 0 leaves out every ion of that
  // material.
  std::vector<std::pair<int, int>> withheld{};
};

// Builds the curves; throws ravost::Error when the model cannot serve the pair.
std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion& ion,
                                                           const Material& material,
                                                           const Conditions& conditions);
std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion& ion,
                                                           const Material& material,
                                                           const Conditions& conditions,
                                                           const EvaluatedOptions& options);

// The mean excitation energy (eV) of the evaluated model's REL: the one given, the table's,
// or Bragg's from the NIST element values (with the components' own atomic masses).
double EvaluatedMeanExcitation(const Material& material);

// Highest and lowest energies per nucleon (MeV/u) the curves answer for.
double EvaluatedMaxEnergy(const EvaluatedCurves& curves);
double EvaluatedMinEnergy(const EvaluatedCurves& curves);

// R, S and REL at an energy per nucleon inside the curves' range. S is the total
// stopping power, electronic plus nuclear.
StoppingValues EvaluatedAt(const EvaluatedCurves& curves, double energyPerNucleon);
double EvaluatedRange(const EvaluatedCurves& curves, double energyPerNucleon);

// The two parts of S, MeV/(mg/cm^2).
double EvaluatedElectronic(const EvaluatedCurves& curves, double energyPerNucleon);
double EvaluatedNuclear(const EvaluatedCurves& curves, double energyPerNucleon);

// How the electronic stopping was made, in words ("PSTAR table of material 276").
const std::string& EvaluatedDescription(const EvaluatedCurves& curves);

// Lowest energy per nucleon (MeV/u) of the effective-charge scaling of ions heavier than
// argon: the lower end of the Hubert-Bimbot-Gauvin parametrisation.
inline constexpr double kHeavyIonMinEnergy = 2.5;

// Hubert, Bimbot and Gauvin, At. Data Nucl. Data Tables 46 (1990) 1: the effective charge
// fraction of helium and of a heavier ion of charge number zIon in an element of charge
// number zTarget, at energy per nucleon e (MeV/u, meant for 2.5..500 MeV/u).
double HubertHeliumCharge(double e);
double HubertIonCharge(double e, int zIon, double zTarget);

// The universal nuclear stopping of Ziegler, Biersack and Littmark (The Stopping and
// Range of Ions in Solids, 1985) for an ion (zIon, mass massIon u) of kinetic energy
// energyKeV (keV, total) in an element (zTarget, atomic weight massTarget u), in
// MeV cm^2/g.
double UniversalNuclearStopping(int zIon, double massIon, int zTarget, double massTarget,
                                double energyKeV);

}  // namespace ravost::physics::detail
