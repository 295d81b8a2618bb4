// Stopping of one ion in one material: the range-fit model or the evaluated curves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fast_math.h"
#include "fit_array.h"
#include "fit_kernel.h"
#include "ravost/physics/detail/evaluated.h"
#include "ravost/physics/error.h"
#include "ravost/physics/stopping.h"
#include "message_number.h"

namespace ravost::physics {

namespace {

using detail::Number;

}  // namespace

double MeanExcitation(const Material& material, Model model) {
  return model == Model::Evaluated ? detail::EvaluatedMeanExcitation(material)
                                   : material.meanExcitation();
}

Calculator::Calculator(const Ion& ion, const Material& material, const Conditions& conditions)
    : ion_(ion),
      material_(material),
      conditions_(conditions),
      fit_(material.fit()),
      fitConditions_{conditions.fitLnOmega(), false, 1.0} {
  if (conditions.model() == Model::Evaluated)
    evaluated_ = detail::MakeEvaluatedCurves(ion, material, conditions);
}

double Calculator::maxEnergyPerNucleon() const {
  return evaluated_ ? detail::EvaluatedMaxEnergy(*evaluated_) : kMaxFitEnergyPerNucleon;
}

double Calculator::minEnergyPerNucleon() const {
  return evaluated_ ? detail::EvaluatedMinEnergy(*evaluated_) : 0.0;
}

void Calculator::CheckEnergy(double e) const {
  if (std::isnan(e)) throw Error("the energy is not a number (NaN)");
  if (e < 0) throw Error("the energy " + Number(e) + " MeV/u is negative");
  const double top = maxEnergyPerNucleon();
  if (e > top)
    throw Error("the energy " + Number(e) + " MeV/u is above the " +
                std::string(ModelName(conditions_.model())) + " model's limit of " +
                Number(top) + " MeV/u");
  if (e > 0 && e < minEnergyPerNucleon())
    throw Error("the energy " + Number(e) + " MeV/u is below the evaluated model's limit of " +
                Number(minEnergyPerNucleon()) + " MeV/u");
}

void Calculator::CheckEnergies(std::span<const double> energies) const {
  // One pass that only compares; the message names the first bad energy.
  bool good = true;
  const double top = maxEnergyPerNucleon();
  for (double e : energies) good &= (e >= 0) & (e <= top);
  if (good && !evaluated_) return;
  for (std::size_t i = 0; i < energies.size(); ++i) {
    try {
      CheckEnergy(energies[i]);
    } catch (const Error& error) {
      throw Error("energy " + std::to_string(i + 1) + " of " + std::to_string(energies.size()) +
                  ": " + error.what());
    }
  }
}

StoppingValues Calculator::Checked(double e) const {
  CheckEnergy(e);
  if (evaluated_) return e > 0 ? detail::EvaluatedAt(*evaluated_, e) : StoppingValues{};
  float r = 0, s = 0, rel = 0;
  detail::Evaluate<detail::Want::All>(ion_.fit(), fit_, fitConditions_, e, r, s, rel);
  return {r, s, rel};
}

StoppingValues Calculator::At(double e) const {
  // The range-fit model at an energy it takes: straight to the kernel.
  if (evaluated_ || !(e >= 0 && e <= kMaxFitEnergyPerNucleon)) [[unlikely]]
    return Checked(e);
  float r = 0, s = 0, rel = 0;
  detail::Evaluate<detail::Want::All>(ion_.fit(), fit_, fitConditions_, e, r, s, rel);
  return {r, s, rel};
}

Calculator::RangeAndStopping Calculator::UncheckedRangeAndStopping(double e) const {
  if (evaluated_) {
    const StoppingValues v = e > 0 ? detail::EvaluatedAt(*evaluated_, e) : StoppingValues{};
    return {v.range, v.stopping};
  }
  if (!(e > 0)) return {0, 0};
  RangeAndStopping v;
  detail::EvaluateSmooth(ion_.fit(), fit_, fitConditions_, e, v.range, v.stopping);
  return v;
}

double Calculator::UncheckedRange(double e) const {
  if (evaluated_) return e > 0 ? detail::EvaluatedRange(*evaluated_, e) : 0.0;
  float r = 0, unused = 0;
  detail::Evaluate<detail::Want::Range>(ion_.fit(), fit_, fitConditions_, e, r, unused, unused);
  return r;
}

void Calculator::At(std::span<const double> energies, std::span<StoppingValues> out) const {
  if (energies.size() != out.size())
    throw Error("the output holds " + std::to_string(out.size()) + " values for " +
                std::to_string(energies.size()) + " energies");
  CheckEnergies(energies);
  if (evaluated_) {
    for (std::size_t i = 0; i < energies.size(); ++i) out[i] = Checked(energies[i]);
    return;
  }
  static_assert(sizeof(StoppingValues) == 3 * sizeof(double));
  if (!energies.empty())
    detail::FitArray(ion_.fit(), fit_, fitConditions_, energies, &out.data()->range, nullptr,
                     nullptr, 3);
}

void Calculator::At(std::span<const double> energies, std::span<double> range,
                    std::span<double> stopping, std::span<double> rel) const {
  if (range.size() != energies.size() || stopping.size() != energies.size() ||
      rel.size() != energies.size())
    throw Error("the outputs hold " + std::to_string(range.size()) + ", " +
                std::to_string(stopping.size()) + " and " + std::to_string(rel.size()) +
                " values for " + std::to_string(energies.size()) + " energies");
  CheckEnergies(energies);
  if (evaluated_) {
    for (std::size_t i = 0; i < energies.size(); ++i) {
      const StoppingValues v = Checked(energies[i]);
      range[i] = v.range;
      stopping[i] = v.stopping;
      rel[i] = v.rel;
    }
    return;
  }
  if (!energies.empty())
    detail::FitArray(ion_.fit(), fit_, fitConditions_, energies, range.data(), stopping.data(),
                     rel.data(), 1);
}

double Calculator::Range(double e) const {
  CheckEnergy(e);
  return UncheckedRange(e);
}

namespace {

// ln x for |x - 1| < 1e-3 and e^y for |y| < 1e-3 from their series, to about 1e-16.
double LogNearOne(double x) {
  const double q = x - 1;
  return q * (1 - q * (0.5 - q * (1.0 / 3 - q * (0.25 - q * 0.2))));
}
double ExpNearZero(double y) {
  return 1 + y * (1 + y * (0.5 + y * (1.0 / 6 + y * (1.0 / 24 + y * (1.0 / 120)))));
}
// ln x and e^y, from the series close to 1 and 0.
double LnRatio(double x) {
  return std::fabs(x - 1) < 1e-3 ? LogNearOne(x) : detail::LogInline(x);
}
double ExpStep(double y) { return std::fabs(y) < 1e-3 ? ExpNearZero(y) : detail::ExpInline(y); }

// The region of the model an energy per nucleon lies in: below the scaling energy, or in
// one of the three fit sets. Range and stopping power are smooth inside a region.
int Region(double e) {
  return e < detail::kScalingEnergy ? 0 : (e < 1.0 ? 1 : (e < 8.0 ? 2 : 3));
}

}  // namespace

Calculator::RangePoint Calculator::Point(double energy) const {
  const double e = energy / ion_.a();
  RangePoint p{energy, detail::LogInline(1.008 * e), 0, 0};
  if (evaluated_ || !(e > 0)) {
    const RangeAndStopping v = UncheckedRangeAndStopping(e);
    p.range = v.range;
    p.stopping = v.stopping;
  } else {
    // ln T once, for the point and for the model (the same expression, so the same bits).
    detail::EvaluateSmooth(ion_.fit(), fit_, fitConditions_, e, p.range, p.stopping, &p.lnT);
  }
  return p;
}

Calculator::RangeAndStopping Calculator::AtScaling() const {
  RangeAndStopping v;
  detail::EvaluateSmooth(ion_.fit(), fit_, fitConditions_, detail::kScalingEnergy, v.range,
                         v.stopping);
  return v;
}

Calculator::RangePoint Calculator::PointBelowScaling(double energy,
                                                     const RangeAndStopping& atScaling) const {
  // As the model scales them (fit_kernel-inl.h): v e / 0.1.
  const double e = energy / ion_.a();
  return {energy, detail::LogInline(1.008 * e), atScaling.range * e / 0.1,
          atScaling.stopping * e / 0.1};
}

Calculator::RangePoint Calculator::PointAt(double energy, double lnT) const {
  if (evaluated_) return Point(energy);
  RangePoint p{energy, lnT, 0, 0};
  detail::EvaluateSmooth(ion_.fit(), fit_, fitConditions_, energy / ion_.a(), p.range, p.stopping,
                         &lnT);
  return p;
}

// The total energy whose range is `target`: a root finder in log-log space, where the
// range is close to a power law R ~ E^k with a slowly changing exponent k. With
// r = ln(target / R) a step is delta = r / k in ln E, k taken as the secant slope of
// ln R through the last two points where they lie in the same region of the model, and
// otherwise as E / (R S) from the stopping power (dR/dE = 1/S, which the model's S
// meets only to about 1 % where the range extension of slow heavy ions matters: hence
// the secant once it can be had). Below the scaling energy the range is linear in the
// energy (k = 1) and one step is exact. The steps stay inside the bracket (lo, hi) that
// every evaluation narrows; a step that would leave it bisects instead. The range here
// is the model's before it is rounded to single precision, smooth inside each region.
// The search ends when the step predicts an error below about 1e-9 of the energy: a
// secant step delta after one of delta' leaves about 0.15 |delta delta'|, a step on
// the stopping power 1 % of itself.
double Calculator::InvertRange(double target, RangePoint p, RangePoint earlier, double hi,
                               double* lastStopping, double lnRatioEarlier) const {
  const double a = ion_.a();
  const double lowest = detail::kScalingEnergy * a;  // below: the range is linear in E
  auto lnRatio = [&](double range) { return LnRatio(target / range); };
  double rEarlier = 0;
  if (earlier.energy > 0 && earlier.range > 0)
    rEarlier = std::isnan(lnRatioEarlier) ? lnRatio(earlier.range) : lnRatioEarlier;
  double lo = 0;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const double x = p.energy;
    if (lastStopping) *lastStopping = p.stopping;
    if (p.range == target) return x;
    if (p.range > target) {
      hi = x;
    } else {
      lo = x;
    }
    const int region = Region(x / a);
    double next = 0, delta = 0;
    bool done = false;
    double r = 0;
    if (p.range > 0 && p.stopping > 0) {
      r = lnRatio(p.range);
      if (x < lowest) {
        delta = r;  // k = 1
        done = std::fabs(delta) <= 1e-9;
      } else if (earlier.energy > 0 && Region(earlier.energy / a) == region &&
                 earlier.lnT != p.lnT && rEarlier != r) {
        // Secant: k = (rEarlier - r) / step.
        const double step = p.lnT - earlier.lnT;
        delta = r * step / (rEarlier - r);
        done = std::fabs(delta * step) <= 1e-8;
      } else {
        // k = E / (R S).
        delta = r * p.range * p.stopping / x;
        done = std::fabs(delta) <= 1e-7;
      }
      if (std::isfinite(delta))
        next = x * ExpStep(delta);
    }
    const bool inside = next > lo && next < hi;
    if (!inside) next = 0.5 * (lo + hi);
    if (inside && done && Region(next / a) == region) return next;
    if (hi - lo <= 0x1p-40 * hi) return next;
    earlier = p;
    rEarlier = r;
    p = inside && x >= lowest ? PointAt(next, p.lnT + delta) : Point(next);
  }
  return p.energy;
}

Calculator::RangePoint Calculator::FirstGuess(const RangePoint& from, double target, double hi,
                                              double& lnRatio) const {
  // The local power law R ~ E^k at `from`, k = E / (R S): E = E_from (target/R)^(1/k).
  const double a = ion_.a();
  const double k = Region(from.energy / a) == 0 ? 1.0 : from.energy / (from.range * from.stopping);
  const double ratio = target / from.range;
  lnRatio = LnRatio(ratio);
  const double delta = lnRatio / k;
  const double guess = from.energy * ExpStep(delta);
  if (guess > 0 && guess < hi && std::isfinite(delta)) return PointAt(guess, from.lnT + delta);
  return RangePoint{0, 0, 0, 0};
}

double Calculator::EnergyForRange(double range) const {
  if (!(std::isfinite(range) && range >= 0))
    throw Error("the range " + Number(range) + " mg/cm2 is not a number >= 0");
  if (range == 0) return 0;
  const double e = InFront(0, range);
  if (std::isnan(e)) {
    const double top = maxEnergyPerNucleon();
    throw Error("the range " + Number(range) + " mg/cm2 in " + material_.name() +
                " is beyond the model's reach (" + Number(UncheckedRange(top)) + " mg/cm2 at " +
                Number(top) + " MeV/u)");
  }
  return e;
}

double Calculator::EnergyInFront(double behind, double thickness) const {
  if (!(std::isfinite(thickness) && thickness >= 0))
    throw Error("the thickness " + Number(thickness) + " mg/cm2 is not a number >= 0");
  if (!(std::isfinite(behind) && behind >= 0))
    throw Error("the energy " + Number(behind) + " MeV is not a number >= 0");
  CheckEnergy(behind / ion_.a());
  if (thickness == 0) return behind;
  const double e = InFront(behind, thickness);
  if (std::isnan(e))
    throw Error("the energy in front of " + Number(thickness) + " mg/cm2 of " + material_.name() +
                " that leaves " + Number(behind) + " MeV is beyond the model's highest energy (" +
                Number(maxEnergyPerNucleon()) + " MeV/u)");
  return e;
}

double Calculator::InFront(double behind, double thickness, double* sBehind, double* sInFront,
                           double guessed, const RangePoint* behindPoint) const {
  const double a = ion_.a();
  const double top = maxEnergyPerNucleon() * a;
  // From the point behind the layer (or, for none, 10 MeV/u) by the local power law, or
  // from the caller's guess.
  const RangePoint from = behindPoint ? *behindPoint
                         : behind > 0 ? Point(behind)
                                      : Point(std::min(10.0 * a, top));
  if (sBehind) *sBehind = behind > 0 ? from.stopping : 0.0;
  const double target = (behind > 0 ? from.range : 0.0) + thickness;
  auto beyond = [&] { return target > UncheckedRange(top / a); };
  if (guessed > std::max(behind, 0.0) && guessed < top) {
    // Newton's steps on the stopping power from the guess: the secant through the point
    // behind, far away, would be a poorer slope than S near the answer.
    const double e = InvertRange(target, Point(guessed), RangePoint{0, 0, 0, 0}, top, sInFront);
    if (e >= top * (1 - 1e-12) && beyond()) return NAN;
    return e;
  }
  double lnRatio = 0;
  RangePoint guess = FirstGuess(from, target, top, lnRatio);
  if (guess.energy == 0) {
    if (beyond()) return NAN;
    guess = Point(0.5 * (std::max(behind, 0.0) + top));
  }
  const double e = InvertRange(target, guess, from, top, sInFront, lnRatio);
  if (e >= top * (1 - 1e-12) && beyond()) return NAN;
  return e;
}

double Calculator::EnergyBehind(double energy, double thickness) const {
  if (!(std::isfinite(thickness) && thickness >= 0))
    throw Error("the thickness " + Number(thickness) + " mg/cm2 is not a number >= 0");
  if (!(std::isfinite(energy) && energy >= 0))
    throw Error("the energy " + Number(energy) + " MeV is not a number >= 0");
  CheckEnergy(energy / ion_.a());
  if (thickness == 0) return energy;
  return Cross(energy, thickness, 0).exit;
}

Calculator::Crossing Calculator::Cross(double energy, double thickness, double exitGuess) const {
  if (energy == 0) return {};
  const RangePoint entry = Point(energy);
  const double target = entry.range - thickness;
  if (target <= 0) return {0, entry.stopping, 0};  // stops inside
  // From the local power law at entry (for a thin layer E (1 - t/R)^(1/k) comes from
  // series, no logarithm or exponential), or from the caller's guess.
  RangePoint guess;
  double lnRatio = NAN;
  if (exitGuess > 0 && exitGuess < energy) {
    const double ratio = exitGuess / energy;
    guess = PointAt(exitGuess, entry.lnT + LnRatio(ratio));
  } else {
    guess = FirstGuess(entry, target, energy, lnRatio);
    if (guess.energy == 0) guess = Point(0.5 * energy);
  }
  Crossing c{0, entry.stopping, 0};
  c.exit = InvertRange(target, guess, entry, energy, &c.exitStopping, lnRatio);
  return c;
}

StoppingValues Stopping(const Ion& ion, const Material& material, double energyPerNucleon,
                        const Conditions& conditions) {
  return Calculator(ion, material, conditions).At(energyPerNucleon);
}

double Range(const Ion& ion, const Material& material, double energyPerNucleon,
             const Conditions& conditions) {
  return Calculator(ion, material, conditions).Range(energyPerNucleon);
}

}  // namespace ravost::physics
