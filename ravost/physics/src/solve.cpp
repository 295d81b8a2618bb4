// Inverse questions on the range-energy relation.
#include "ravost/physics/solve.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "fast_math.h"
#include "ravost/physics/detail/fit_model.h"
#include "ravost/physics/error.h"
#include "message_number.h"

namespace ravost::physics {

namespace detail {

// The solvers' view of a calculator: the layer crossing with the stopping powers it
// found on the way, and the energy in front of a layer without the checks.
struct SolverAccess {
  using Crossing = Calculator::Crossing;
  using RangeAndStoppingAt = Calculator::RangeAndStopping;
  static Crossing Cross(const Calculator& c, double energy, double thickness,
                                    double exitGuess) {
    return c.Cross(energy, thickness, exitGuess);
  }
  static double InFront(const Calculator& c, double behind, double thickness,
                        double* sBehind = nullptr, double* sInFront = nullptr, double guess = 0) {
    return c.InFront(behind, thickness, sBehind, sInFront, guess);
  }
  // InFront for a search that asks at many energies behind the layer: below the scaling
  // energy the range-fit model's values there are those at it scaled, so that one
  // evaluation at it (made on first use, kept in `atScaling`) serves them all.
  static double InFront(const Calculator& c, double behind, double thickness, double* sBehind,
                        double* sInFront, double guess,
                        std::optional<RangeAndStoppingAt>& atScaling) {
    if (c.evaluated_ || !(behind > 0 && behind / c.ion().a() < kScalingEnergy))
      return c.InFront(behind, thickness, sBehind, sInFront, guess);
    if (!atScaling) atScaling = c.AtScaling();
    const Calculator::RangePoint from = c.PointBelowScaling(behind, *atScaling);
    return c.InFront(behind, thickness, sBehind, sInFront, guess, &from);
  }
  // Whether two calculators of one stack (one ion, one set of conditions) give the same
  // ranges: copies of one material (they share its prepared data), or, for the range-fit
  // model, materials whose prepared constants are the same (a material given twice).
  static bool SameMaterial(const Calculator& a, const Calculator& b) {
    static_assert(sizeof(MaterialCache) == 22 * sizeof(double), "doubles only, no padding");
    if (&a.material().fit() == &b.material().fit()) return true;
    return !a.evaluated_ && !b.evaluated_ && std::memcmp(&a.fit_, &b.fit_, sizeof a.fit_) == 0;
  }
  // Throws ravost::Error for an energy per nucleon the model does not take.
  static void CheckEnergy(const Calculator& c, double energyPerNucleon) {
    c.CheckEnergy(energyPerNucleon);
  }
  // Range and stopping power (unrounded) at a total energy > 0.
  static void RangeAndStopping(const Calculator& c, double energy, double& range,
                               double& stopping) {
    const Calculator::RangePoint p = c.Point(energy);
    range = p.range;
    stopping = p.stopping;
  }
};

}  // namespace detail

namespace {

using detail::SolverAccess;

using detail::Number;

Solution Found(double v) { return {true, v, {}}; }
Solution NotFound(std::string why) { return {false, 0, std::move(why)}; }

void CheckEnergy(double e, const char* what) {
  if (!std::isfinite(e) || e < 0)
    throw Error(std::string("the ") + what + " " + Number(e) + " MeV is not a number >= 0");
}

double TopEnergy(const Calculator& c) { return c.maxEnergyPerNucleon() * c.ion().a(); }

void Report(const Progress& progress, std::size_t done, std::size_t total) {
  if (progress) progress(done, total);
}

// Backwards through layers [0, count): the energy in front of the first that leaves
// `behind` MeV behind the last, or why there is none. Layers of one material one after
// another are one layer of their summed thickness (the ranges add up): one inversion of
// the range for them all. Where that finds no energy the layers are taken one by one, so
// that the answer names the layer in front of which the energy would be too high.
Solution Backwards(const PreparedStack& stack, std::size_t count, double behind,
                   const Progress& progress = {}, std::size_t done = 0, std::size_t total = 0) {
  double e = behind;
  for (std::size_t i = count; i-- > 0;) {
    const Calculator& c = stack.calculator(i);
    std::size_t first = i;
    double thickness = stack.thickness(i);
    while (first > 0 && SolverAccess::SameMaterial(stack.calculator(first - 1), c))
      thickness += stack.thickness(--first);
    if (first < i) {
      const double front = thickness > 0 ? SolverAccess::InFront(c, e, thickness) : e;
      if (!std::isnan(front)) {
        e = front;
        for (; i > first; --i) Report(progress, ++done, total);
        Report(progress, ++done, total);
        continue;
      }
    }
    if (stack.thickness(i) > 0) e = SolverAccess::InFront(c, e, stack.thickness(i));
    if (std::isnan(e))
      return NotFound("it would take more than the model's highest energy (" +
                      Number(TopEnergy(c)) + " MeV) in front of layer " + std::to_string(i + 1) +
                      " (" + c.material().name() + ")");
    Report(progress, ++done, total);
  }
  return Found(e);
}

// The incident energy E at which a layer of `thickness` takes `loss` MeV, between an
// energy `lo` at which it takes less and one `hi` at which it takes more (either may be the
// larger). The ion then leaves E - loss behind, so that R(E) - R(E - loss) = thickness:
// Newton's steps on f(E) = R(E) - R(E - loss) - thickness, f'(E) = 1/S(E) - 1/S(E - loss),
// kept inside the bracket (a step that would leave it bisects). Each step evaluates the
// model at two energies that do not depend on each other, and needs no inner search.
// dR/dE is 1/S, except below the scaling energy, where range and stopping power both
// scale with the energy: there it is R/E. `start` is the first energy tried.
double EnergyForLoss(const Calculator& c, double thickness, double loss, double lo, double hi,
                     double start) {
  const double scaling = detail::kScalingEnergy * c.ion().a();
  auto inverseStopping = [&](double e, double range, double stopping) {
    return e < scaling ? range / e : 1.0 / stopping;
  };
  double x = start;
  if (!(x > std::fmin(lo, hi) && x < std::fmax(lo, hi))) x = 0.5 * (lo + hi);
  for (int iteration = 0; iteration < 100; ++iteration) {
    double rIn = 0, sIn = 0, rOut = 0, sOut = 0;
    SolverAccess::RangeAndStopping(c, x, rIn, sIn);
    const double behind = x - loss;
    if (behind > 0) SolverAccess::RangeAndStopping(c, behind, rOut, sOut);
    // f > 0: losing `loss` takes more than the layer, so the layer takes less.
    const double f = rIn - rOut - thickness;
    if (f == 0) return x;
    if (f > 0) {
      lo = x;
    } else {
      hi = x;
    }
    const double slope = inverseStopping(x, rIn, sIn) -
                         (behind > 0 && sOut > 0 ? inverseStopping(behind, rOut, sOut) : 0.0);
    double next = slope != 0 ? x - f / slope : NAN;
    const double a = std::fmin(lo, hi), b = std::fmax(lo, hi);
    if (!(next > a && next < b)) next = 0.5 * (a + b);
    // After a step of relative size d Newton leaves about d^2, or 1 % of d where the range
    // extension of slow heavy ions parts S from dE/dR: below 1e-9 of the energy.
    if (std::fabs(next - x) <= 1e-7 * x || b - a <= 1e-12 * b) return next;
    x = next;
  }
  return x;
}

}  // namespace

Solution ThicknessForResidual(const Ion& ion, const Material& material, double energy,
                              double residual, const Conditions& conditions) {
  CheckEnergy(energy, "incident energy");
  CheckEnergy(residual, "residual energy");
  if (residual > energy)
    return NotFound("the residual energy " + Number(residual) +
                    " MeV is above the incident energy " + Number(energy) + " MeV");
  const Calculator c(ion, material, conditions);
  const double a = ion.a();
  return Found(c.Range(energy / a) - c.Range(residual / a));
}

Solution IncidentForResidual(const Ion& ion, std::span<const Layer> layers, double residual,
                             const Conditions& conditions, const Progress& progress) {
  CheckEnergy(residual, "residual energy");
  if (residual == 0)
    return NotFound("a residual energy of 0 means the ion stops; ask for the punch-through "
                    "energy instead");
  const PreparedStack stack(ion, layers, conditions);
  if (stack.size() > 0)
    SolverAccess::CheckEnergy(stack.calculator(stack.size() - 1), residual / ion.a());
  return Backwards(stack, stack.size(), residual, progress, 0, stack.size());
}

Solution PunchThrough(const Ion& ion, std::span<const Layer> layers, const Conditions& conditions,
                      const Progress& progress) {
  const PreparedStack stack(ion, layers, conditions);
  Solution s = Backwards(stack, stack.size(), 0.0, progress, 0, stack.size());
  if (!s) s.why = "the stack stops the ion at every energy up to the model's limit: " + s.why;
  return s;
}

Solution EnergyForRange(const Ion& ion, const Material& material, double range,
                        const Conditions& conditions) {
  if (!(std::isfinite(range) && range >= 0))
    throw Error("the range " + Number(range) + " mg/cm2 is not a number >= 0");
  const Calculator c(ion, material, conditions);
  if (range == 0) return Found(0);
  const double e = SolverAccess::InFront(c, 0, range);
  if (std::isnan(e))
    return NotFound("it would take more than the model's highest energy (" + Number(TopEnergy(c)) +
                    " MeV) in " + material.name());
  return Found(e);
}

LossSolutions IncidentForLoss(const Ion& ion, std::span<const Layer> layers, std::size_t measured,
                              double loss, const Conditions& conditions, const Progress& progress) {
  if (measured >= layers.size())
    throw Error("the measuring layer " + std::to_string(measured + 1) + " is not in the stack of " +
                std::to_string(layers.size()) + " layers");
  if (!(std::isfinite(loss) && loss > 0))
    throw Error("the energy loss " + Number(loss) + " MeV is not a number > 0");
  const PreparedStack stack(ion, layers, conditions);
  const Calculator& c = stack.calculator(measured);
  const double t = stack.thickness(measured);
  const double top = TopEnergy(c);
  // Stages reported: the maximum, the two roots, and the layers in front for each.
  const std::size_t total = 3 + 3 * measured;
  std::size_t done = 0;

  LossSolutions out;
  if (t == 0) {
    out.below = NotFound("layer " + std::to_string(measured + 1) +
                         " has no thickness: the loss in it is always 0");
    out.above = out.below;
    out.energyAtMaximum = NAN;
    return out;
  }
  // The punch-through energy of the layer: below it the ion leaves all its energy there.
  const double punch = SolverAccess::InFront(c, 0, t);
  if (std::isnan(punch)) {
    // The layer stops every ion the model can follow: the loss is the incident energy.
    out.maximumLoss = top;
    out.energyAtMaximum = NAN;
    const Solution above = NotFound("the layer stops the ion at every energy up to the model's "
                                    "limit, so the loss has no falling branch");
    out.above = above;
    if (loss > top) {
      out.below = NotFound("the loss " + Number(loss) + " MeV is above the model's highest energy " +
                           Number(top) + " MeV");
    } else {
      out.belowStops = true;
      out.below = Backwards(stack, measured, loss);
    }
    const Solution front = Backwards(stack, measured, top);
    out.energyAtMaximum = front ? front.value : NAN;
    Report(progress, total, total);
    return out;
  }

  // The maximum of the loss. With x the energy behind the layer and E(x) the one in
  // front, d(loss)/dx = S(E)/S(x) - 1: the loss grows while the stopping power behind
  // is below the one in front and is greatest where G(x) = ln S(E(x)) - ln S(x) is 0.
  // G falls from large values at small x (S(x) goes to 0 with x) through 0 below the
  // Bragg maximum of S; bracket that in steps of 2 from the scaling energy down or up,
  // then close in by the secant (Illinois) in ln x.
  struct Sample {
    double x = 0, e = 0, g = 0;
  };
  // With dE/dx = S(E)/S(x) = e^G, the energy in front for x near a sample p is about
  // p.e + (x - p.x) e^G(p): where the root finder starts.
  std::optional<SolverAccess::RangeAndStoppingAt> atScaling;
  auto sample = [&](double x, const Sample* near = nullptr) {
    double sx = 0, se = 0;
    const double guess =
        near && std::isfinite(near->g) ? near->e + (x - near->x) * detail::ExpInline(near->g) : 0.0;
    Sample p{x, SolverAccess::InFront(c, x, t, &sx, &se, guess, atScaling), 0};
    p.g = std::isnan(p.e) || !(sx > 0) ? -INFINITY : detail::LogInline(se / sx);
    return p;
  };
  const double a = ion.a();
  Sample lo = sample(0.1 * a), hi = lo;
  if (lo.g > 0) {
    for (int k = 0; k < 40 && hi.g > 0; ++k) {
      lo = hi;
      hi = sample(lo.x * 2);
    }
  } else {
    for (int k = 0; k < 40 && lo.g <= 0; ++k) {
      hi = lo;
      lo = sample(hi.x * 0.5);
    }
  }
  Sample best = lo.g > 0 && hi.g <= 0 && std::isfinite(hi.g) ? lo : (std::isnan(lo.e) ? hi : lo);
  if (lo.g > 0 && hi.g <= 0 && std::isfinite(hi.g)) {
    int side = 0;
    double glo = lo.g, ghi = hi.g;
    for (int iteration = 0; iteration < 60; ++iteration) {
      const double llo = detail::LogInline(lo.x), lhi = detail::LogInline(hi.x);
      double l = (llo * ghi - lhi * glo) / (ghi - glo);
      if (!(l > llo && l < lhi)) l = 0.5 * (llo + lhi);
      const double xs = detail::ExpInline(l);
      const Sample p = sample(xs, std::fabs(l - llo) < std::fabs(lhi - l) ? &lo : &hi);
      best = p;
      // The loss is flat at its maximum: 1e-5 in ln x leaves it good to about 1e-10.
      if (lhi - llo <= 1e-5 || p.g == 0) break;
      if (p.g > 0) {
        lo = p;
        glo = p.g;
        if (side == 1) ghi *= 0.5;
        side = 1;
      } else {
        hi = p;
        ghi = p.g;
        if (side == -1) glo *= 0.5;
        side = -1;
      }
      if (std::fabs(p.g) < 1e-7) break;
    }
  }
  struct {
    double energy, loss;
  } const max{best.e, best.e - best.x};
  out.maximumLoss = max.loss;
  Report(progress, ++done, total);
  const Solution atMax = Backwards(stack, measured, max.energy);
  out.energyAtMaximum = atMax ? atMax.value : NAN;
  done += measured;
  Report(progress, done, total);

  if (loss > max.loss) {
    out.below = NotFound("the loss " + Number(loss) + " MeV is above the largest loss " +
                         Number(max.loss) + " MeV this layer can see (the ion of " +
                         Number(out.energyAtMaximum) + " MeV in front of the stack)");
    out.above = out.below;
    Report(progress, total, total);
    return out;
  }
  // Below the maximum: the ion stops in the layer when the loss is at most the
  // punch-through energy, otherwise it gets through with a little (at E = loss it would
  // just stop, so the layer takes less there).
  double eBelow;
  if (loss <= punch) {
    eBelow = loss;
    out.belowStops = true;
  } else {
    // The loss rises from the punch-through energy (all of it) to the maximum: start
    // from the straight line between.
    const double start =
        punch + (max.energy - punch) * (loss - punch) / (max.loss - punch);
    eBelow = EnergyForLoss(c, t, loss, loss, max.energy, start);
  }
  out.below = Backwards(stack, measured, eBelow);
  done += 1 + measured;
  Report(progress, done, total);
  // Above the maximum the loss falls; it may not fall as low as `loss` before the
  // model's highest energy.
  const double lossAtTop = top - SolverAccess::Cross(c, top, t, 0).exit;
  if (lossAtTop > loss) {
    out.above = NotFound("above the loss maximum the loss stays above " + Number(lossAtTop) +
                         " MeV up to the model's highest energy " + Number(top) + " MeV");
  } else {
    // Above the maximum the loss falls about like a power of the energy: start from the
    // straight line in ln loss against ln E.
    double start = NAN;
    if (max.loss > 0 && lossAtTop > 0) {
      const double w = std::log(loss / max.loss) / std::log(lossAtTop / max.loss);
      start = max.energy * std::pow(top / max.energy, w);
    }
    const double eAbove = EnergyForLoss(c, t, loss, top, max.energy, start);
    out.above = Backwards(stack, measured, eAbove);
  }
  Report(progress, total, total);
  return out;
}

}  // namespace ravost::physics
