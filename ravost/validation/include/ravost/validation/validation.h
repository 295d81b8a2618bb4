// The stopping models measured against the evaluated tables: every grid point of PSTAR
// (protons), ASTAR (alphas) and ICRU 73 (ions Z = 3..18), and the Hubert-Bimbot-Gauvin
// scaling of ASTAR for lead and uranium ions, as relative deviations of S and R.
//
// One computation for the validation report (tools/validate) and for the tests that hold
// the measured accuracy.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravost::validation {

enum class ReferenceSet {
  Pstar,   // NIST PSTAR: electronic S and CSDA range of protons, 12 materials
  Astar,   // NIST ASTAR: electronic S of alphas, 74 materials
  Icru73,  // ICRU 73 (water and air revised): electronic S of ions Z = 3..18, 56 materials
  Hubert,  // Pb-208 and U-238: ASTAR scaled by the Hubert-Bimbot-Gauvin effective charges
};
inline constexpr std::array<ReferenceSet, 4> kReferenceSets{
    ReferenceSet::Pstar, ReferenceSet::Astar, ReferenceSet::Icru73, ReferenceSet::Hubert};
std::string_view ReferenceSetName(ReferenceSet set);

enum class IonClass { Proton, Alpha, Light, Medium, Heavy };  // p, alpha, Z 3-10, 11-18, Pb/U
inline constexpr std::array<IonClass, 5> kIonClasses{IonClass::Proton, IonClass::Alpha,
                                                     IonClass::Light, IonClass::Medium,
                                                     IonClass::Heavy};
std::string_view IonClassName(IonClass ionClass);
IonClass ClassOf(int ionZ);

// The energy bands of the report, MeV/u: [lo, hi) (the last one closed).
struct Band {
  double lo, hi;
  std::string_view label;
};
inline constexpr std::array<Band, 5> kBands{Band{0, 0.1, "below 0.1"}, Band{0.1, 1, "0.1-1"},
                                            Band{1, 10, "1-10"}, Band{10, 100, "10-100"},
                                            Band{100, 1000, "100-1000"}};
bool InBand(const Band& band, double energy);

// The models compared.
enum class Variant {
  Fit,        // the range-fit model
  Evaluated,  // the evaluated model as it is (the table itself, where there is one)
  Scaled,     // the evaluated model without the table: the material's table of another
              // ion, scaled (PSTAR: from ASTAR; ASTAR: from ICRU 73; ICRU 73: from ASTAR)
  Bragg,      // the evaluated model without any table of the material: Bragg additivity
              // (an element: interpolated between its neighbours)
  HubertScaling,  // not a model of ravost: the Hubert-Bimbot-Gauvin scaling of the
                  // material's ASTAR table (the recipe of the Pb/U reference), measured
                  // where ICRU 73 has the ion (2.5..250 MeV/u)
};
inline constexpr std::array<Variant, 5> kVariants{Variant::Fit, Variant::Evaluated,
                                                  Variant::Scaled, Variant::Bragg,
                                                  Variant::HubertScaling};
std::string_view VariantName(Variant variant);

// One reference value and each model's relative deviation from it (model / reference - 1;
// NaN where a model does not answer there, or there is no reference range).
struct Point {
  ReferenceSet set = ReferenceSet::Pstar;
  int ionZ = 0;
  int ionA = 0;
  int materialId = 0;
  std::string material;  // the material table's short name
  double energy = 0;     // MeV/u
  double stopping = 0;   // reference electronic stopping power, MeV cm^2/g
  double range = 0;      // reference range, g/cm^2; NaN where the set has none
  std::array<double, kVariants.size()> dS{}, dR{};  // by Variant
  // ICRU 73: the material's ASTAR alpha electronic stopping at this energy, MeV cm^2/g (NaN
  // where ASTAR lacks the material or ends below the energy).
  double alphaStopping = NAN;
};

// Every point of a set (Hubert: 2.5..250 MeV/u). The ranges of ASTAR and ICRU 73 are
// those of the tables' own curves (electronic from the table, nuclear ZBL), integrated.
std::vector<Point> Compute(ReferenceSet set);

// Median of |d| and the d of largest |d| over the points that pass `keep`.
struct Stat {
  double median = 0;
  double worst = 0;  // signed
  std::size_t count = 0;
};
template <class Keep>
Stat Summarise(std::span<const Point> points, Variant variant, bool range, const Keep& keep);
Stat SummariseValues(std::vector<double> values);

template <class Keep>
Stat Summarise(std::span<const Point> points, Variant variant, bool range, const Keep& keep) {
  std::vector<double> d;
  for (const Point& p : points) {
    if (!keep(p)) continue;
    const double v = (range ? p.dR : p.dS)[static_cast<std::size_t>(variant)];
    if (v == v) d.push_back(v);  // not NaN
  }
  return SummariseValues(std::move(d));
}

}  // namespace ravost::validation
