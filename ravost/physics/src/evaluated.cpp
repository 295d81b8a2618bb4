// The evaluated-table stopping model.
//
// Electronic stopping S_e(E) of an ion in a material, E the energy per nucleon, always as
// a smooth curve in log-log (log_curve.h), made by the first rule that applies:
//   1. the evaluated table of the ion in the material (PSTAR for protons, ASTAR for
//      alphas, ICRU 73 for Z = 3..18; water and air from the revised ICRU 73 tables);
//   2. the material's table of another ion (the nearest in Z), times the ratio of the two
//      ions' stopping in the material's elements (Bragg additivity for the ratio only);
//   3. Bragg additivity over the elements, with the material's mean excitation energy
//      brought in where the Bethe formula holds.
// The stopping of an ion in an element follows the same rules; an element without any
// table is interpolated in Z between its neighbours' stopping numbers. Ions heavier than
// argon are argon scaled with the Hubert-Bimbot-Gauvin effective charges. A table that
// ends below 1000 MeV/u (ASTAR, at 250) goes on with the shape of another ion's table of
// the same material. Nuclear stopping is the ZBL universal one. Ranges are integrated
// from the same curves; REL is the restricted Bethe formula reconciled with S_e.
#include "ravost/physics/detail/evaluated.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "log_curve.h"
#include "ravost/data/elements.h"
#include "ravost/data/nuclides.h"
#include "ravost/data/stopping.h"
#include "ravost/physics/error.h"
#include "ravost/physics/fit_data.h"
#include "message_number.h"

namespace ravost::physics::detail {

namespace {

// Highest energy per nucleon the model serves (MeV/u), the top of ICRU 73; proton tables
// keep their own top (PSTAR: 10 GeV).
constexpr double kTop = 1000.0;
constexpr double kElectronRestEv = data::kElectronMassMeV * 1e6;  // m_e c^2, eV
constexpr double kHalfBethe = 0.307075 / 2;  // K/2, MeV cm^2/mol (K = 4 pi N_A r_e^2 m_e c^2)
constexpr double kMassPerNucleonMeV = data::kAtomicMassUnitMeV;  // for the velocity of a curve
constexpr int kPointsPerDecade = 40;  // knots of the curves the rules make
// The mean excitation energy enters through the Bethe stopping number
// L = ln(2 m c^2 beta^2 gamma^2 / I) - beta^2: fully where L >= 3, not at all where
// L <= 1, smoothly in between.
constexpr double kBetheFadeLow = 1.0;
constexpr double kBetheFadeHigh = 3.0;

using detail::Number;

std::string ElementName(int z) {
  const data::ElementInfo* e = data::Element(z);
  return e ? std::string(e->symbol) : "Z" + std::to_string(z);
}

std::string IonName(int z) {
  if (z == 1) return "protons";
  if (z == 2) return "alphas";
  return ElementName(z) + " ions";
}

std::string MaterialLabel(int id) {
  return id <= 98 ? ElementName(id) : "material " + std::to_string(id);
}

// beta^2 gamma^2 and beta^2 at energy per nucleon e of a curve (mass per nucleon 1 u).
double Eta2(double e) {
  const double gamma = 1.0 + e / kMassPerNucleonMeV;
  return gamma * gamma - 1.0;
}

// The weight of the mean-excitation correction at energy per nucleon e for mean
// excitation energy iEv: 0 where the Bethe formula does not hold, 1 where it does.
double BetheWeight(double e, double iEv) {
  const double eta2 = Eta2(e);
  const double beta2 = eta2 / (1.0 + eta2);
  const double l = std::log(2.0 * kElectronRestEv * eta2 / iEv) - beta2;
  const double t = std::clamp((l - kBetheFadeLow) / (kBetheFadeHigh - kBetheFadeLow), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The factor that turns stopping worked out with mean excitation energy iFrom into
// stopping with iTo: 1 + w (ln iFrom - ln iTo) / L, L the stopping number for iFrom.
double ExcitationFactor(double e, double iFrom, double iTo) {
  const double w = BetheWeight(e, iFrom);
  if (w == 0 || iFrom == iTo) return 1.0;
  const double eta2 = Eta2(e);
  const double beta2 = eta2 / (1.0 + eta2);
  const double l = std::log(2.0 * kElectronRestEv * eta2 / iFrom) - beta2;
  return 1.0 + w * std::log(iFrom / iTo) / l;
}

// The curve at its own knots with the mean excitation energy iTo in place of iFrom.
LogCurve ScaledForExcitation(const LogCurve& c, double iFrom, double iTo) {
  std::vector<double> x(c.size()), y(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    x[i] = c.knotX(i);
    y[i] = c(x[i]) * ExcitationFactor(x[i], iFrom, iTo);
  }
  return LogCurve(x, y);
}

// Energies lo, the grid points 10^(k/40) strictly inside, and hi.
std::vector<double> Grid(double lo, double hi) {
  std::vector<double> x{lo};
  const double step = std::log(10.0) / kPointsPerDecade;
  for (double k = std::ceil(std::log(lo) / step + 1e-9); ; k += 1) {
    const double v = std::exp(k * step);
    if (v >= hi * (1 - 1e-9)) break;
    if (v > lo * (1 + 1e-9)) x.push_back(v);
  }
  x.push_back(hi);
  return x;
}

template <class F>
LogCurve Sample(double lo, double hi, const F& f) {
  std::vector<double> x = Grid(lo, hi), y;
  y.reserve(x.size());
  for (double e : x) {
    const double v = f(e);
    if (!(std::isfinite(v) && v > 0))
      throw Error("the evaluated model's stopping comes out as " + Number(v) + " at " +
                  Number(e) + " MeV/u");
    y.push_back(v);
  }
  return LogCurve(x, y);
}

// An electronic stopping curve (MeV cm^2/g), how it was made, and the lowest energy per
// nucleon it answers for (below, down to the curve's first knot, it only completes ranges).
struct Part {
  LogCurve curve;
  std::string how;
  double validFrom = 0;
  double madeWithI = 0;  // eV, the mean excitation energy of the table (0: the material's)

  double From() const { return std::max(validFrom, curve.lo()); }
};

Part WithExcitation(Part p, double iFrom, double iTo) {
  p.curve = ScaledForExcitation(p.curve, iFrom, iTo);
  p.how += ", with the mean excitation energy " + Number(iTo) + " eV in place of the table's " +
           Number(iFrom) + " eV";
  return p;
}

// The Barkas effective charge fraction 1 - exp(-125 beta / Z^(2/3)) at energy per nucleon e.
double BarkasCharge(double e, int z) {
  const double eta2 = Eta2(e);
  const double beta = std::sqrt(eta2 / (1.0 + eta2));
  return 1.0 - std::exp(-125.0 * beta / std::cbrt(static_cast<double>(z) * z));
}

class Builder {
 public:
  explicit Builder(const EvaluatedOptions& options) : options_(options) {}

  // The table of `ion` in material `id`, continued to kTop with another ion's table of
  // the material where it ends below; nullptr when there is none (or it is withheld).
  const Part* Table(int id, int ion) {
    const auto key = std::make_pair(id, ion);
    if (const auto it = tables_.find(key); it != tables_.end())
      return it->second ? &*it->second : nullptr;
    std::optional<Part> part;
    if (const data::StoppingTable* t = Raw(id, ion)) part = FromTable(*t);
    return (tables_[key] = std::move(part)) ? &*tables_[key] : nullptr;
  }

  // The stopping of `ion` in element z.
  const Part& Element(int z, int ion) {
    const auto key = std::make_pair(z, ion);
    if (const auto it = elements_.find(key); it != elements_.end()) return it->second;
    if (!building_.insert(key).second)
      throw Error("the evaluated tables cannot serve " + IonName(ion) + " in " + ElementName(z) +
                  " with the tables left out");
    Part part = MakeElement(z, ion);
    building_.erase(key);
    return elements_.emplace(key, std::move(part)).first->second;
  }

  // The stopping of `ion` in a material of material number `id` (0: none) made of
  // elements z[k] with mass fractions w[k], of mean excitation energy iEv (0: unknown).
  // givenI, when not 0, is an I-value the user gives in place of iEv: a curve made from
  // the tables is brought to it from the I-value they were made with.
  Part Material(int id, const std::vector<int>& z, const std::vector<double>& w, double iEv,
                int ion, double givenI = 0) {
    if (givenI > 0) {
      Part p = Material(id, z, w, iEv, ion);
      if (p.how.starts_with("Bragg")) return Material(0, z, w, givenI, ion);
      const double from = p.madeWithI > 0 ? p.madeWithI : iEv;
      return from == givenI ? p : WithExcitation(std::move(p), from, givenI);
    }
    if (id > 0)
      if (const Part* t = Table(id, ion)) return *t;
    if (id > 0) {
      const int anchor = Anchor(id, ion);
      if (anchor > 0) {
        const Part& base = *Table(id, anchor);
        std::vector<const Part*> num, den;
        double lo = base.curve.lo(), hi = base.curve.hi(), from = base.From();
        for (int el : z) {
          num.push_back(&Element(el, ion));
          den.push_back(&Element(el, anchor));
          lo = std::max({lo, num.back()->curve.lo(), den.back()->curve.lo()});
          hi = std::min({hi, num.back()->curve.hi(), den.back()->curve.hi()});
          from = std::max({from, num.back()->From(), den.back()->From()});
        }
        CheckRange(std::max(lo, from), hi, "the " + IonName(ion) + " in " + MaterialLabel(id));
        Part p;
        p.validFrom = from;
        p.madeWithI = base.madeWithI;
        p.curve = Sample(lo, hi, [&](double e) {
          double a = 0, b = 0;
          for (std::size_t k = 0; k < z.size(); ++k) {
            a += w[k] * num[k]->curve(e);
            b += w[k] * den[k]->curve(e);
          }
          return base.curve(e) * a / b;
        });
        p.how = base.how + ", scaled to " + IonName(ion) +
                " by the ratio of the two ions' stopping in its elements";
        return p;
      }
    }
    // Bragg additivity.
    std::vector<const Part*> parts;
    double lo = 0, hi = INFINITY, from = 0, zOverA = 0, lnI = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
      parts.push_back(&Element(z[k], ion));
      lo = std::max(lo, parts.back()->curve.lo());
      hi = std::min(hi, parts.back()->curve.hi());
      from = std::max(from, parts.back()->From());
      const double za = z[k] / data::Element(z[k])->atomicWeight;
      zOverA += w[k] * za;
      lnI += w[k] * za * std::log(data::ElementMeanExcitation(z[k]));
    }
    const double iBragg = std::exp(lnI / zOverA);
    CheckRange(std::max(lo, from), hi, "the " + IonName(ion) + " in the elements of the material");
    Part p;
    p.validFrom = from;
    p.curve = Sample(lo, hi, [&](double e) {
      double s = 0;
      for (std::size_t k = 0; k < z.size(); ++k) s += w[k] * parts[k]->curve(e);
      return iEv > 0 ? s * ExcitationFactor(e, iBragg, iEv) : s;
    });
    p.how = "Bragg additivity over";
    for (std::size_t k = 0; k < z.size(); ++k) p.how += (k ? ", " : " ") + ElementName(z[k]);
    if (iEv > 0) p.how += ", with the mean excitation energy " + Number(iEv) + " eV";
    return p;
  }

 private:
  bool Withheld(int id, int ion) const {
    for (const auto& [m, z] : options_.withheld)
      if (m == id && (z == 0 || z == ion)) return true;
    return false;
  }

  const data::StoppingTable* Raw(int id, int ion) const {
    if (Withheld(id, ion)) return nullptr;
    if (ion == 1) return data::FindStoppingTable(data::StoppingSet::Pstar, id, 1);
    if (ion == 2) return data::FindStoppingTable(data::StoppingSet::Astar, id, 2);
    if (ion > 18) return nullptr;
    if (const auto* t = data::FindStoppingTable(data::StoppingSet::Icru73Revised, id, ion))
      return t;
    return data::FindStoppingTable(data::StoppingSet::Icru73, id, ion);
  }

  std::string TableName(const data::StoppingTable& t) const {
    return std::string(data::StoppingSetName(t.set)) + " table of " + IonName(t.ionZ) + " in " +
           MaterialLabel(t.materialId);
  }

  // The mean excitation energy a table was made with where it is not the one of the
  // NIST material table: ICRU 49 (PSTAR, ASTAR, and ICRU 73 but for its revised water)
  // took 75 eV for water and 78 eV for carbon, where that table has 78 and 81 eV.
  static double MadeWithI(const data::StoppingTable& t) {
    if (t.set == data::StoppingSet::Icru73Revised) return 0;
    if (t.materialId == 276) return 75.0;
    if (t.materialId == 6 || t.materialId == 906) return 78.0;
    return 0;
  }

  Part FromTable(const data::StoppingTable& t) {
    std::vector<double> x(t.energies.begin(), t.energies.end());
    std::vector<double> y(t.electronic.begin(), t.electronic.end());
    Part p{LogCurve(x, y), TableName(t)};
    p.madeWithI = MadeWithI(t);
    const double top = x.back();
    if (top >= kTop) return p;
    // Continue with the shape of the table of the ion reaching highest (the nearest in Z
    // among equals): at such speeds the ratio of two ions' stopping no longer changes.
    const data::StoppingTable* partner = nullptr;
    for (int other = 1; other <= 18; ++other) {
      const data::StoppingTable* o = other == t.ionZ ? nullptr : Raw(t.materialId, other);
      if (!o || o->energies.back() <= top) continue;
      if (!partner || o->energies.back() > partner->energies.back() ||
          (o->energies.back() == partner->energies.back() &&
           std::abs(other - t.ionZ) < std::abs(partner->ionZ - t.ionZ)))
        partner = o;
    }
    if (!partner) return p;
    const LogCurve shape(std::vector<double>(partner->energies.begin(), partner->energies.end()),
                         std::vector<double>(partner->electronic.begin(), partner->electronic.end()));
    const double ratio = y.back() / shape(top);
    const double end = std::min(kTop, shape.hi());
    for (double e : Grid(top, end)) {
      if (e <= top) continue;
      x.push_back(e);
      y.push_back(shape(e) * ratio);
    }
    p.curve = LogCurve(x, y);
    p.how += " (above " + Number(top) + " MeV/u with the shape of the " + TableName(*partner) + ")";
    return p;
  }

  // Whether the tables of two ions come from one evaluation (PSTAR and ASTAR: ICRU 49).
  static bool SameEvaluation(int ion, int other) { return (ion <= 2) == (other <= 2); }

  // The tabulated ion of material `id` nearest to `ion` in Z (argon for heavier ions,
  // where there is one; the lower of two at equal distance); 0 when none. Alphas are made
  // only from protons: the ratio carried from ICRU 73's ions brings that evaluation's
  // departures from ASTAR with it, and Bragg additivity over ASTAR's own elements does
  // better for alphas (docs/validation.md measures both).
  int Anchor(int id, int ion) {
    if (ion > 18 && Table(id, 18)) return 18;
    if (ion == 2) return SameEvaluation(ion, 1) && Table(id, 1) ? 1 : 0;
    int best = 0;
    for (int other = 1; other <= 18; ++other) {
      if (other == ion || !Table(id, other)) continue;
      if (best == 0 || std::abs(other - ion) < std::abs(best - ion)) best = other;
    }
    return best;
  }

  static void CheckRange(double lo, double hi, const std::string& what) {
    if (!(lo < hi))
      throw Error("the evaluated tables leave no common energy range for " + what);
  }

  // Elements with tables of both ions, for the ratio of their stopping.
  const std::vector<int>& RatioElements(int ion, int other) {
    const auto key = std::make_pair(ion, other);
    if (const auto it = ratioElements_.find(key); it != ratioElements_.end()) return it->second;
    std::vector<int> list;
    for (int z = 1; z <= 98; ++z)
      if (Table(z, ion) && Table(z, other)) list.push_back(z);
    return ratioElements_.emplace(key, std::move(list)).first->second;
  }

  // Whether element z has a table the stopping of `ion` may be made from (for alphas, one
  // of their own evaluation).
  bool HasAnyTable(int z, int ion) {
    for (int other = 1; other <= 18; ++other)
      if ((ion != 2 || SameEvaluation(ion, other)) && Table(z, other)) return true;
    return false;
  }

  Part MakeElement(int z, int ion) {
    if (z < 1 || z > 98)
      throw Error("the evaluated model has no data for element Z = " + std::to_string(z) +
                  " (it knows Z = 1..98)");
    if (const Part* t = Table(z, ion)) return *t;

    if (ion > 18) {
      // Argon scaled by the effective charges of Hubert, Bimbot and Gauvin, from the lower
      // end of their parametrisation (2.5 MeV/u) up. Below it, only to complete ranges,
      // by the Barkas effective charges, joined continuously.
      const Part& base = Element(z, 18);
      CheckRange(std::max(base.From(), kHeavyIonMinEnergy), base.curve.hi(),
                 "the " + IonName(ion) + " in " + ElementName(z));
      auto hubert = [&](double e) {
        const double q = ion * HubertIonCharge(e, ion, z) / (18.0 * HubertIonCharge(e, 18, z));
        return q * q;
      };
      auto barkas = [&](double e) {
        const double q = ion * BarkasCharge(e, ion) / (18.0 * BarkasCharge(e, 18));
        return q * q;
      };
      const double join = hubert(kHeavyIonMinEnergy) / barkas(kHeavyIonMinEnergy);
      Part p;
      p.curve = Sample(base.curve.lo(), base.curve.hi(), [&](double e) {
        return base.curve(e) * (e >= kHeavyIonMinEnergy ? hubert(e) : join * barkas(e));
      });
      p.how = base.how + ", scaled to " + IonName(ion) + " by the Hubert-Bimbot-Gauvin effective charges";
      p.validFrom = std::max(base.From(), kHeavyIonMinEnergy);
      return p;
    }

    // Another ion's table of this element, times the ratio of the two ions' stopping
    // interpolated in ln Z between the nearest elements that have both tables.
    int anchor = 0;
    for (int other = 1; other <= 18; ++other) {
      if (other == ion || (ion == 2 && !SameEvaluation(ion, other)) || !Table(z, other) ||
          RatioElements(ion, other).empty())
        continue;
      if (anchor == 0 || std::abs(other - ion) < std::abs(anchor - ion)) anchor = other;
    }
    if (anchor > 0) {
      const Part& base = *Table(z, anchor);
      const std::vector<int>& list = RatioElements(ion, anchor);
      auto above = std::lower_bound(list.begin(), list.end(), z);
      const int b = above == list.end() ? list.back() : *above;
      const int a = above == list.begin() ? list.front() : *(above - 1);
      const double t = a == b ? 0.0 : std::clamp((std::log(z) - std::log(a)) / (std::log(b) - std::log(a)), 0.0, 1.0);
      const Part &na = *Table(a, ion), &da = *Table(a, anchor), &nb = *Table(b, ion), &db = *Table(b, anchor);
      const double lo = std::max({base.curve.lo(), na.curve.lo(), da.curve.lo(), nb.curve.lo(), db.curve.lo()});
      const double hi = std::min({base.curve.hi(), na.curve.hi(), da.curve.hi(), nb.curve.hi(), db.curve.hi()});
      const double from = std::max({base.From(), na.From(), da.From(), nb.From(), db.From()});
      CheckRange(std::max(lo, from), hi, "the " + IonName(ion) + " in " + ElementName(z));
      Part p;
      p.validFrom = from;
      p.curve = Sample(lo, hi, [&](double e) {
        const double r = (1 - t) * na.curve(e) / da.curve(e) + t * nb.curve(e) / db.curve(e);
        return base.curve(e) * r;
      });
      p.how = base.how + ", scaled to " + IonName(ion) + " by the ratio in " + ElementName(a) +
              (a == b ? "" : " and " + ElementName(b));
      return p;
    }

    // No table at all: the stopping number per electron interpolated in Z between the
    // nearest elements with tables, with this element's mean excitation energy.
    int a = 0, b = 0;
    for (int k = z - 1; k >= 1 && a == 0; --k)
      if (HasAnyTable(k, ion)) a = k;
    for (int k = z + 1; k <= 98 && b == 0; ++k)
      if (HasAnyTable(k, ion)) b = k;
    if (a == 0 && b == 0)
      throw Error("the evaluated tables hold no element for " + IonName(ion));
    if (a == 0) a = b;
    if (b == 0) b = a;
    const double t = a == b ? 0.0 : static_cast<double>(z - a) / (b - a);
    const Part &pa = Element(a, ion), &pb = Element(b, ion);
    const double lo = std::max(pa.curve.lo(), pb.curve.lo());
    const double hi = std::min(pa.curve.hi(), pb.curve.hi());
    const double from = std::max(pa.From(), pb.From());
    CheckRange(std::max(lo, from), hi, "the " + IonName(ion) + " in " + ElementName(z));
    auto zOverA = [](int k) { return k / data::Element(k)->atomicWeight; };
    const double iOwn = data::ElementMeanExcitation(z);
    const double iMix = std::exp((1 - t) * std::log(data::ElementMeanExcitation(a)) +
                                 t * std::log(data::ElementMeanExcitation(b)));
    Part p;
    p.curve = Sample(lo, hi, [&](double e) {
      const double perElectron = (1 - t) * pa.curve(e) / zOverA(a) + t * pb.curve(e) / zOverA(b);
      return perElectron * zOverA(z) * ExcitationFactor(e, iMix, iOwn);
    });
    p.validFrom = from;
    p.how = "interpolated between " + ElementName(a) + " and " + ElementName(b) + " (" +
            pa.how + "; " + pb.how + ")";
    return p;
  }

  const EvaluatedOptions& options_;
  std::map<std::pair<int, int>, std::optional<Part>> tables_;
  std::map<std::pair<int, int>, Part> elements_;
  std::map<std::pair<int, int>, std::vector<int>> ratioElements_;
  std::set<std::pair<int, int>> building_;  // elements being made, against loops
};

// 8-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr std::array<double, 8> kGaussX{-0.9602898564975363, -0.7966664774136267,
                                        -0.5255324099163290, -0.1834346424956498,
                                        0.1834346424956498,  0.5255324099163290,
                                        0.7966664774136267,  0.9602898564975363};
constexpr std::array<double, 8> kGaussW{0.1012285362903763, 0.2223810344533745,
                                        0.3137066458778873, 0.3626837833783620,
                                        0.3626837833783620, 0.3137066458778873,
                                        0.2223810344533745, 0.1012285362903763};

struct NuclearTerm {
  int z = 0;
  double mass = 0;    // u
  double weight = 0;  // mass fraction
};

}  // namespace

struct EvaluatedCurves {
  LogCurve electronic;  // MeV cm^2/g over the energy per nucleon
  double minEnergy = 0;  // MeV/u, the lowest energy answered (at or above the first knot)
  std::string description;
  int zIon = 0;
  int aIon = 0;
  double massIonU = 0;
  double massIonMeV = 0;
  std::vector<NuclearTerm> nuclear;
  // REL: the Bethe formula's material constants.
  double zOverA = 0;     // mol/g
  double lnI = 0;        // ln(I / eV)
  double lnOmega = 0;    // ln(omega / eV)
  double zTwoThirds = 0;
  std::array<double, 3> shell{};  // C/Z = ((shell[2] u + shell[1]) u + shell[0]) u, u = 1/eta^2
  // Range.
  std::vector<double> rangeAtKnot;  // mg/cm^2
  double lowSlope = 0;              // d ln S / d ln E below the lowest energy

  double Electronic(double e) const { return 1e-3 * electronic(e); }  // MeV/(mg/cm^2)
  double Nuclear(double e) const {
    double s = 0;
    for (const NuclearTerm& t : nuclear)
      s += t.weight * UniversalNuclearStopping(zIon, massIonU, t.z, t.mass, 1000.0 * aIon * e);
    return 1e-3 * s;
  }
  double Total(double e) const { return Electronic(e) + Nuclear(e); }
  // d range / d ln E = A E / S, mg/cm^2.
  double RangeDensity(double e) const { return aIon * e / Total(e); }
  double RangeBetweenKnots(std::size_t i, double lnTo) const {
    const double u0 = electronic.knotLnX(i);
    const double half = 0.5 * (lnTo - u0), mid = u0 + half;
    double sum = 0;
    for (std::size_t k = 0; k < kGaussX.size(); ++k)
      sum += kGaussW[k] * RangeDensity(std::exp(mid + half * kGaussX[k]));
    return half * sum;
  }
};

double HubertHeliumCharge(double e) {
  const double b = std::log(1000.0 * e);  // ln of the energy in keV/u
  const double b2 = b * b, b4 = b2 * b2;
  const double x = 0.7446 + 0.1429 * b + 0.01562 * b2 - 0.00267 * b2 * b + 1.35e-6 * b4 * b4;
  return 1.0 - std::exp(-x);
}

double HubertIonCharge(double e, int zIon, double zTarget) {
  const double lt = std::log(zTarget);
  const double d = 1.164 + 0.2319 * std::exp(-0.004302 * zTarget);
  const double x1 = d + 1.658 * std::exp(-0.0517 * zIon);
  const double x2 = 8.144 + 0.09876 * lt;
  const double x3 = 0.314 + 0.01072 * lt;
  const double x4 = 0.5218 + 0.02521 * lt;
  return 1.0 - x1 * std::exp(-x2 * std::pow(e, x3) * std::pow(static_cast<double>(zIon), -x4));
}

double UniversalNuclearStopping(int zIon, double massIon, int zTarget, double massTarget,
                                double energyKeV) {
  const double z1 = zIon, z2 = zTarget, m1 = massIon, m2 = massTarget;
  const double screening = std::pow(z1, 0.23) + std::pow(z2, 0.23);
  // Reduced energy.
  const double eps = 32.53 * m2 * energyKeV / (z1 * z2 * (m1 + m2) * screening);
  const double reduced =
      eps <= 30 ? std::log1p(1.1383 * eps) /
                      (2.0 * (eps + 0.01321 * std::pow(eps, 0.21226) + 0.19593 * std::sqrt(eps)))
                : std::log(eps) / (2.0 * eps);
  // eV per 1e15 atoms/cm^2, then MeV cm^2/g.
  const double perAtom = 8.462 * z1 * z2 * m1 * reduced / ((m1 + m2) * screening);
  constexpr double kAvogadro = 6.02214076e23;  // 1/mol
  return perAtom * 1e-15 * 1e-6 * kAvogadro / m2;
}

namespace {

// The model knows the elements of the NIST I-value table.
void CheckElements(const Material& material) {
  for (const Component& c : material.spec().components)
    if (c.z > 98)
      throw Error("the evaluated model has no data for element Z = " + std::to_string(c.z) +
                  " of \"" + material.name() + "\" (it knows Z = 1..98)");
}

}  // namespace

std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion& ion,
                                                           const Material& material,
                                                           const Conditions& conditions) {
  return MakeEvaluatedCurves(ion, material, conditions, EvaluatedOptions{});
}

std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion& ion,
                                                           const Material& material,
                                                           const Conditions& conditions,
                                                           const EvaluatedOptions& options) {
  CheckElements(material);
  const MaterialSpec& spec = material.spec();
  // The elements, each once, with their mass fractions.
  std::vector<int> z;
  std::vector<double> w, mass;
  for (std::size_t k = 0; k < spec.components.size(); ++k) {
    const Component& c = spec.components[k];
    const auto it = std::find(z.begin(), z.end(), c.z);
    if (it == z.end()) {
      z.push_back(c.z);
      w.push_back(material.massFractions()[k]);
      mass.push_back(c.a);
    } else {
      w[static_cast<std::size_t>(it - z.begin())] += material.massFractions()[k];
    }
  }
  // The material's own I-value, and one the user gives in its place.
  const bool tabulated = spec.referenceId > 0 && spec.referenceMeanExcitation;
  const double iEv = tabulated ? *spec.referenceMeanExcitation : spec.meanExcitation.value_or(0.0);
  const double givenI = tabulated ? spec.meanExcitation.value_or(0.0) : 0.0;

  Builder builder(options);
  Part part = builder.Material(spec.referenceId, z, w, iEv, ion.z(), givenI);

  auto curves = std::make_shared<EvaluatedCurves>();
  curves->minEnergy = part.From();
  curves->electronic = std::move(part.curve);
  curves->description = std::move(part.how);
  curves->zIon = ion.z();
  curves->aIon = ion.a();
  curves->massIonU = ion.massU();
  curves->massIonMeV = ion.massU() * data::kAtomicMassUnitMeV;
  curves->zTwoThirds = std::cbrt(static_cast<double>(ion.z()) * ion.z());
  curves->lnOmega = conditions.lnOmega();

  // Z/A with the components' own atomic masses; the mean excitation energy: given, the
  // table's, or Bragg's from the NIST element values; the shell correction from those.
  double zOverA = 0;
  std::array<double, 3> shell{};
  for (std::size_t k = 0; k < z.size(); ++k) {
    curves->nuclear.push_back({z[k], mass[k], w[k]});
    const double ik = data::ElementMeanExcitation(z[k]);
    zOverA += w[k] * z[k] / mass[k];
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i)
        shell[static_cast<std::size_t>(j - 1)] +=
            w[k] / mass[k] * ShellCoefficients(i, j) * std::pow(ik, i + 1);
  }
  curves->zOverA = zOverA;
  curves->lnI = std::log(EvaluatedMeanExcitation(material));
  for (double& s : shell) s /= zOverA;
  curves->shell = shell;

  // Ranges at the knots: the integral above the lowest energy; below it S ~ E^p, p the
  // local slope held to 0..0.5 (electronic stopping of slow ions goes as the speed, E^0.5).
  const LogCurve& c = curves->electronic;
  const double lo = c.lo();
  const double p = std::clamp(std::log(curves->Total(lo * 1.001) / curves->Total(lo)) /
                                  std::log(1.001), 0.0, 0.5);
  curves->lowSlope = p;
  curves->rangeAtKnot.resize(c.size());
  curves->rangeAtKnot[0] = curves->aIon * lo / (curves->Total(lo) * (1.0 - p));
  for (std::size_t i = 0; i + 1 < c.size(); ++i)
    curves->rangeAtKnot[i + 1] = curves->rangeAtKnot[i] + curves->RangeBetweenKnots(i, c.knotLnX(i + 1));
  return curves;
}

double EvaluatedMeanExcitation(const Material& material) {
  CheckElements(material);
  const MaterialSpec& spec = material.spec();
  if (spec.meanExcitation) return *spec.meanExcitation;
  if (spec.referenceMeanExcitation) return *spec.referenceMeanExcitation;
  double zOverA = 0, lnI = 0;
  for (std::size_t k = 0; k < spec.components.size(); ++k) {
    const Component& c = spec.components[k];
    const double za = material.massFractions()[k] * c.z / c.a;
    zOverA += za;
    lnI += za * std::log(data::ElementMeanExcitation(c.z));
  }
  return std::exp(lnI / zOverA);
}

double EvaluatedMaxEnergy(const EvaluatedCurves& curves) { return curves.electronic.hi(); }
double EvaluatedMinEnergy(const EvaluatedCurves& curves) { return curves.minEnergy; }

double EvaluatedRange(const EvaluatedCurves& curves, double e) {
  const LogCurve& c = curves.electronic;
  if (e <= c.lo()) return curves.rangeAtKnot[0] * std::pow(e / c.lo(), 1.0 - curves.lowSlope);
  const double u = std::log(std::min(e, c.hi()));
  const std::size_t i = c.Interval(u);
  return curves.rangeAtKnot[i] + curves.RangeBetweenKnots(i, u);
}

double EvaluatedElectronic(const EvaluatedCurves& curves, double e) {
  const double lo = curves.electronic.lo();
  if (e < lo) return curves.Electronic(lo) * std::pow(e / lo, curves.lowSlope);
  return curves.Electronic(e);
}

double EvaluatedNuclear(const EvaluatedCurves& curves, double e) { return curves.Nuclear(e); }

const std::string& EvaluatedDescription(const EvaluatedCurves& curves) {
  return curves.description;
}

StoppingValues EvaluatedAt(const EvaluatedCurves& curves, double e) {
  StoppingValues v;
  const double se = EvaluatedElectronic(curves, e);
  const double sn = curves.Nuclear(e);
  v.range = EvaluatedRange(curves, e);
  v.stopping = se + sn;

  // REL: the Bethe formula with the Barkas effective charge and the shell correction, the
  // part of the loss to delta electrons of up to omega, reconciled with S_e.
  const double t = curves.aIon * e;  // MeV
  const double gamma = 1.0 + t / curves.massIonMeV;
  const double eta2 = gamma * gamma - 1.0;
  const double beta2 = eta2 / (gamma * gamma);
  const double beta = std::sqrt(beta2);
  const double ratio = data::kElectronMassMeV / curves.massIonMeV;
  const double tMax = 2.0 * kElectronRestEv * eta2 / (1.0 + 2.0 * gamma * ratio + ratio * ratio);
  const double zEff = curves.zIon * (1.0 - std::exp(-125.0 * beta / curves.zTwoThirds));
  const double k = 1e-3 * kHalfBethe * curves.zOverA * zEff * zEff / beta2;  // MeV/(mg/cm^2)
  const double u = 1.0 / eta2;
  const double shellOverZ = ((curves.shell[2] * u + curves.shell[1]) * u + curves.shell[0]) * u;
  const double high = k * (std::log(tMax) - curves.lnOmega - beta2);
  const double low = 2.0 * k * (curves.lnOmega - curves.lnI - shellOverZ);
  const double sMinus = se - high;
  const double relBethe = high + low;
  double rel;
  if (high <= 0) {
    rel = se;  // omega at or above the largest transfer: all of it is below omega
  } else {
    rel = relBethe - sMinus > 0 ? sMinus : relBethe;
  }
  if (rel < 0) rel = sMinus;
  v.rel = std::max(rel, 0.0);
  return v;
}

}  // namespace ravost::physics::detail
