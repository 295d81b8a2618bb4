// Stopping of one ion in one material: the range-fit model or the evaluated curves.
#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/physics/detail/evaluated.h"
#include "ravost/physics/error.h"
#include "ravost/physics/stopping.h"

namespace ravost::physics {

namespace {

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

Calculator::Calculator(const Ion& ion, const Material& material, const Conditions& conditions)
    : ion_(ion),
      material_(material),
      conditions_(conditions),
      fit_(material.fit()),
      fitLnOmega_(conditions.fitLnOmega()) {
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
  if (evaluated_ && e > 0 && e < detail::EvaluatedMinEnergy(*evaluated_))
    throw Error("the energy " + Number(e) + " MeV/u is below the evaluated model's limit of " +
                Number(detail::EvaluatedMinEnergy(*evaluated_)) + " MeV/u");
}

StoppingValues Calculator::Unchecked(double e) const {
  if (evaluated_) return e > 0 ? detail::EvaluatedAt(*evaluated_, e) : StoppingValues{};
  float r = 0, s = 0, rel = 0;
  const detail::FitConditions cond{fitLnOmega_, false, 1.0};
  detail::Evaluate<detail::Want::All>(ion_.fit(), fit_, cond, e, r, s, rel);
  return {r, s, rel};
}

StoppingValues Calculator::RangeAndStopping(double e) const {
  if (evaluated_) return e > 0 ? detail::EvaluatedAt(*evaluated_, e) : StoppingValues{};
  float r = 0, s = 0, rel = 0;
  const detail::FitConditions cond{fitLnOmega_, false, 1.0};
  detail::Evaluate<detail::Want::RangeAndStopping>(ion_.fit(), fit_, cond, e, r, s, rel);
  return {r, s, 0};
}

double Calculator::UncheckedRange(double e) const {
  if (evaluated_) return e > 0 ? detail::EvaluatedRange(*evaluated_, e) : 0.0;
  float r = 0, s = 0, rel = 0;
  const detail::FitConditions cond{fitLnOmega_, false, 1.0};
  detail::Evaluate<detail::Want::Range>(ion_.fit(), fit_, cond, e, r, s, rel);
  return r;
}

StoppingValues Calculator::At(double e) const {
  CheckEnergy(e);
  return Unchecked(e);
}

void Calculator::At(std::span<const double> energies, std::span<StoppingValues> out) const {
  if (energies.size() != out.size())
    throw Error("the output holds " + std::to_string(out.size()) + " values for " +
                std::to_string(energies.size()) + " energies");
  for (double e : energies) CheckEnergy(e);
  for (std::size_t i = 0; i < energies.size(); ++i) out[i] = Unchecked(energies[i]);
}

double Calculator::Range(double e) const {
  CheckEnergy(e);
  return UncheckedRange(e);
}

namespace {

// The total energy in [lo, hi] whose range is `target`, given range(lo) <= target <=
// range(hi): Newton's method on the range with the stopping power as the derivative
// (dR/dE = 1/S), falling back to bisection whenever a step leaves the bracket or does
// not halve the miss. The range-fit model gives its ranges in single precision: once the
// miss is within two units in the last place of a float, no energy gives a range nearer
// the target, and the Newton step from there (on the smooth relation the float rounds)
// is the answer; going on would only hunt for the edge of the rounding step.
template <class RangeAndStopping>
double InvertRange(const RangeAndStopping& at, double target, double lo, double hi) {
  double e = hi;
  double lastMiss = INFINITY;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const StoppingValues v = at(e);
    const double miss = v.range - target;
    if (miss == 0) return e;
    if (miss > 0) {
      hi = e;
    } else {
      lo = e;
    }
    double next = e - miss * v.stopping;
    const auto single = static_cast<float>(v.range);
    if (static_cast<double>(single) == v.range && next > lo && next < hi &&
        std::fabs(miss) <= 2.0 * (static_cast<double>(std::nextafter(single, INFINITY)) - single))
      return next;
    if (!(next > lo && next < hi) || std::fabs(miss) > 0.5 * lastMiss) next = 0.5 * (lo + hi);
    lastMiss = std::fabs(miss);
    if (hi - lo <= 4e-16 * hi || next == e) return next;
    e = next;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

double Calculator::EnergyForRange(double range) const {
  if (!(std::isfinite(range) && range >= 0))
    throw Error("the range " + Number(range) + " mg/cm2 is not a number >= 0");
  if (range == 0) return 0;
  const double a = ion_.a();
  const double top = maxEnergyPerNucleon();
  const double rTop = UncheckedRange(top);
  if (range > rTop)
    throw Error("the range " + Number(range) + " mg/cm2 in " + material_.name() +
                " is beyond the model's reach (" + Number(rTop) + " mg/cm2 at " + Number(top) +
                " MeV/u)");
  return InvertRange([&](double energy) { return RangeAndStopping(energy / a); }, range, 0.0, top * a);
}

double Calculator::EnergyBehind(double energy, double thickness) const {
  if (!(std::isfinite(thickness) && thickness >= 0))
    throw Error("the thickness " + Number(thickness) + " mg/cm2 is not a number >= 0");
  if (std::isnan(energy) || energy < 0)
    throw Error("the energy " + Number(energy) + " MeV is not a number >= 0");
  const double a = ion_.a();
  CheckEnergy(energy / a);
  if (energy == 0) return 0;
  if (thickness == 0) return energy;
  const double r0 = UncheckedRange(energy / a);
  if (thickness >= r0) return 0;  // stops inside
  return InvertRange([&](double e) { return RangeAndStopping(e / a); }, r0 - thickness, 0.0, energy);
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
