// The stopping models against the evaluated tables.
#include "ravost/validation/validation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "ravost/data/stopping.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/physics.h"
#include "ravost/physics/detail/evaluated.h"

namespace ravost::validation {

namespace {

using physics::detail::EvaluatedCurves;
using physics::detail::EvaluatedOptions;

constexpr double kNaN = NAN;
constexpr double kAstarTop = 250.0;  // MeV/u, ASTAR's highest energy

// The mass number of the ion the tables stand for: the most abundant isotope.
int MassNumber(int z) {
  static constexpr int kA[] = {0, 1, 4, 7, 9, 11, 12, 14, 16, 19, 20, 23, 24, 27, 28, 31, 32, 35, 40};
  if (z == 82) return 208;
  if (z == 92) return 238;
  return kA[z];
}

// The table material of a NIST/ICRU number (the first, where two share it).
const matter::TableMaterial& TableMaterialOf(int id) {
  for (const matter::TableMaterial& t : matter::Materials())
    if (t.referenceId == id) return t;
  throw Error("no material of the table has the NIST/ICRU number " + std::to_string(id));
}

double Relative(double model, double reference) {
  return std::isfinite(model) && reference > 0 ? model / reference - 1.0 : kNaN;
}

// The electron-weighted mean of ln Z of a material, as the charge number of the target in
// the Hubert-Bimbot-Gauvin effective charge.
double MeanTargetZ(const physics::Material& m) {
  double electrons = 0, sum = 0;
  const auto& components = m.spec().components;
  for (std::size_t k = 0; k < components.size(); ++k) {
    const double n = m.atomFractions()[k] * components[k].z;
    electrons += n;
    sum += n * std::log(components[k].z);
  }
  return std::exp(sum / electrons);
}

// (Z gamma_Z)^2 / (2 gamma_He)^2: the factor of Hubert, Bimbot and Gauvin from the alpha's
// stopping to that of an ion of charge number z at energy per nucleon e in a target of
// charge number zTarget.
double HubertFactor(double e, int z, double zTarget) {
  const double q = z * physics::detail::HubertIonCharge(e, z, zTarget) /
                   (2.0 * physics::detail::HubertHeliumCharge(e));
  return q * q;
}

struct Pair {
  const data::StoppingTable* table = nullptr;  // the reference table (Hubert: ASTAR alphas)
  int ionZ = 0;
};

std::vector<Pair> Pairs(ReferenceSet set) {
  std::vector<Pair> pairs;
  switch (set) {
    case ReferenceSet::Pstar:
      for (const auto& t : data::StoppingTables(data::StoppingSet::Pstar)) pairs.push_back({&t, 1});
      break;
    case ReferenceSet::Astar:
      for (const auto& t : data::StoppingTables(data::StoppingSet::Astar)) pairs.push_back({&t, 2});
      break;
    case ReferenceSet::Icru73:
      for (const auto& t : data::StoppingTables(data::StoppingSet::Icru73))
        if (!data::FindStoppingTable(data::StoppingSet::Icru73Revised, t.materialId, t.ionZ))
          pairs.push_back({&t, t.ionZ});
      for (const auto& t : data::StoppingTables(data::StoppingSet::Icru73Revised))
        if (t.ionZ >= 3) pairs.push_back({&t, t.ionZ});
      std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return std::make_pair(a.table->materialId, a.ionZ) < std::make_pair(b.table->materialId, b.ionZ);
      });
      break;
    case ReferenceSet::Hubert:
      for (const auto& t : data::StoppingTables(data::StoppingSet::Astar))
        for (int z : {82, 92}) pairs.push_back({&t, z});
      break;
  }
  return pairs;
}

// The tables a variant leaves out for a pair.
EvaluatedOptions Without(Variant variant, ReferenceSet set, int id) {
  EvaluatedOptions o;
  if (variant == Variant::Bragg) {
    o.withheld.push_back({id, 0});
  } else if (variant == Variant::Scaled) {
    if (set == ReferenceSet::Pstar) o.withheld.push_back({id, 1});
    if (set == ReferenceSet::Astar) o.withheld.push_back({id, 2});
    if (set == ReferenceSet::Icru73)
      for (int z = 3; z <= 18; ++z) o.withheld.push_back({id, z});
  }
  return o;
}

}  // namespace

std::string_view ReferenceSetName(ReferenceSet set) {
  switch (set) {
    case ReferenceSet::Pstar: return "PSTAR";
    case ReferenceSet::Astar: return "ASTAR";
    case ReferenceSet::Icru73: return "ICRU 73";
    case ReferenceSet::Hubert: return "Hubert-Bimbot-Gauvin";
  }
  return "";
}

std::string_view IonClassName(IonClass c) {
  switch (c) {
    case IonClass::Proton: return "p";
    case IonClass::Alpha: return "alpha";
    case IonClass::Light: return "Z 3-10";
    case IonClass::Medium: return "Z 11-18";
    case IonClass::Heavy: return "Pb, U";
  }
  return "";
}

IonClass ClassOf(int z) {
  if (z == 1) return IonClass::Proton;
  if (z == 2) return IonClass::Alpha;
  if (z <= 10) return IonClass::Light;
  if (z <= 18) return IonClass::Medium;
  return IonClass::Heavy;
}

bool InBand(const Band& band, double e) {
  return e >= band.lo && (e < band.hi || (band.hi == kBands.back().hi && e <= band.hi));
}

std::string_view VariantName(Variant v) {
  switch (v) {
    case Variant::Fit: return "fit";
    case Variant::Evaluated: return "evaluated";
    case Variant::Scaled: return "evaluated, table withheld";
    case Variant::Bragg: return "evaluated, Bragg";
    case Variant::HubertScaling: return "Hubert-Bimbot-Gauvin scaling of ASTAR";
  }
  return "";
}

Stat SummariseValues(std::vector<double> d) {
  Stat s;
  s.count = d.size();
  if (d.empty()) return s;
  for (double v : d)
    if (std::fabs(v) > std::fabs(s.worst)) s.worst = v;
  for (double& v : d) v = std::fabs(v);
  std::sort(d.begin(), d.end());
  const std::size_t n = d.size();
  s.median = n % 2 ? d[n / 2] : 0.5 * (d[n / 2 - 1] + d[n / 2]);
  return s;
}

std::vector<Point> Compute(ReferenceSet set) {
  std::vector<Point> points;
  const physics::Conditions conditions(250.0, physics::Model::Evaluated);
  for (const Pair& pair : Pairs(set)) {
    const data::StoppingTable& table = *pair.table;
    const int id = table.materialId;
    const matter::TableMaterial& entry = TableMaterialOf(id);
    const physics::Material material = matter::MakeMaterial(entry.name);
    const physics::Ion ion(pair.ionZ, MassNumber(pair.ionZ));
    const physics::Calculator fit(ion, material);

    std::array<std::shared_ptr<const EvaluatedCurves>, 4> curves;  // by Variant, Fit unused
    for (Variant v : {Variant::Evaluated, Variant::Scaled, Variant::Bragg}) {
      if (set == ReferenceSet::Hubert && v != Variant::Evaluated) continue;
      try {
        curves[static_cast<std::size_t>(v)] =
            physics::detail::MakeEvaluatedCurves(ion, material, conditions, Without(v, set, id));
      } catch (const Error&) {
        // This variant cannot serve the pair: its deviations stay NaN.
      }
    }
    const double zTarget =
        set == ReferenceSet::Hubert || set == ReferenceSet::Icru73 ? MeanTargetZ(material) : 0;
    // ICRU 73's ions against the Hubert-Bimbot-Gauvin scaling of the material's ASTAR alphas.
    std::shared_ptr<const EvaluatedCurves> alphas;
    if (set == ReferenceSet::Icru73 && data::FindStoppingTable(data::StoppingSet::Astar, id, 2))
      alphas = physics::detail::MakeEvaluatedCurves(physics::Ion(2, 4), material, conditions);
    // Reference ranges of ASTAR and ICRU 73: the table's own curve, integrated.
    std::shared_ptr<const EvaluatedCurves> own;
    if (set == ReferenceSet::Astar || set == ReferenceSet::Icru73)
      own = physics::detail::MakeEvaluatedCurves(ion, material, conditions);

    for (std::size_t i = 0; i < table.energies.size(); ++i) {
      const double e = table.energies[i];
      Point p;
      p.set = set;
      p.ionZ = ion.z();
      p.ionA = ion.a();
      p.materialId = id;
      p.material = std::string(entry.shortName);
      p.energy = e;
      p.stopping = table.electronic[i];
      p.range = kNaN;
      if (set == ReferenceSet::Pstar) p.range = table.csdaRange[i];
      if (own && e >= physics::detail::EvaluatedMinEnergy(*own))
        p.range = 1e-3 * physics::detail::EvaluatedRange(*own, e);
      if (set == ReferenceSet::Hubert) {
        if (e < physics::detail::kHeavyIonMinEnergy) continue;
        p.stopping *= HubertFactor(e, ion.z(), zTarget);
      }
      p.dS.fill(kNaN);
      p.dR.fill(kNaN);
      if (e <= fit.maxEnergyPerNucleon()) {
        const physics::StoppingValues v = fit.At(e);
        p.dS[0] = Relative(1e3 * v.stopping, p.stopping);
        p.dR[0] = Relative(1e-3 * v.range, p.range);
      }
      for (std::size_t k = 1; k < curves.size(); ++k) {
        const EvaluatedCurves* c = curves[k].get();
        if (!c || e < physics::detail::EvaluatedMinEnergy(*c) ||
            e > physics::detail::EvaluatedMaxEnergy(*c))
          continue;
        p.dS[k] = Relative(1e3 * physics::detail::EvaluatedElectronic(*c, e), p.stopping);
        p.dR[k] = Relative(1e-3 * physics::detail::EvaluatedRange(*c, e), p.range);
      }
      if (alphas && e >= physics::detail::EvaluatedMinEnergy(*alphas) && e <= kAstarTop)
        p.alphaStopping = 1e3 * physics::detail::EvaluatedElectronic(*alphas, e);
      if (alphas && e >= physics::detail::kHeavyIonMinEnergy && e <= kAstarTop)
        p.dS[static_cast<std::size_t>(Variant::HubertScaling)] =
            Relative(p.alphaStopping * HubertFactor(e, ion.z(), zTarget), p.stopping);
      points.push_back(std::move(p));
    }
  }
  return points;
}

}  // namespace ravost::validation
