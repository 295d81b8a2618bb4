// Inverse questions on the range-energy relation.
#include "ravost/physics/solve.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/physics/error.h"

namespace ravost::physics {

namespace {

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

Solution Found(double v) { return {true, v, {}}; }
Solution NotFound(std::string why) { return {false, 0, std::move(why)}; }

void CheckEnergy(double e, const char* what) {
  if (!std::isfinite(e) || e < 0)
    throw Error(std::string("the ") + what + " " + Number(e) + " MeV is not a number >= 0");
}

double TopEnergy(const Calculator& c) { return c.maxEnergyPerNucleon() * c.ion().a(); }

// The energy in front of layer i whose range there reaches `range`, or no solution when
// it lies beyond the model's highest energy.
Solution EnergyWithRange(const Calculator& c, double range) {
  const double top = TopEnergy(c);
  if (range > c.Range(c.maxEnergyPerNucleon()))
    return NotFound("it would take more than the model's highest energy (" + Number(top) +
                    " MeV) in " + c.material().name());
  return Found(c.EnergyForRange(range));
}

// Backwards through layers [0, count): the energy in front of the first that leaves
// `behind` MeV behind the last.
Solution Backwards(const PreparedStack& stack, std::size_t count, double behind) {
  double e = behind;
  for (std::size_t i = count; i-- > 0;) {
    const Calculator& c = stack.calculator(i);
    const double need = (e > 0 ? c.Range(e / c.ion().a()) : 0.0) + stack.thickness(i);
    const Solution s = EnergyWithRange(c, need);
    if (!s) return s;
    e = s.value;
  }
  return Found(e);
}

// A root of f in [lo, hi] where f(lo) and f(hi) differ in sign: bisection with the
// secant step of the Illinois method.
template <class F>
double Root(const F& f, double lo, double hi) {
  double flo = f(lo), fhi = f(hi);
  int side = 0;
  for (int i = 0; i < 200 && hi - lo > 1e-14 * std::fabs(hi); ++i) {
    double x = (lo * fhi - hi * flo) / (fhi - flo);
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    const double fx = f(x);
    if (fx == 0) return x;
    if ((fx > 0) == (fhi > 0)) {
      hi = x;
      fhi = fx;
      if (side == -1) flo *= 0.5;
      side = -1;
    } else {
      lo = x;
      flo = fx;
      if (side == 1) fhi *= 0.5;
      side = 1;
    }
  }
  return 0.5 * (lo + hi);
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
                             const Conditions& conditions) {
  CheckEnergy(residual, "residual energy");
  if (residual == 0)
    return NotFound("a residual energy of 0 means the ion stops; ask for the punch-through "
                    "energy instead");
  const PreparedStack stack(ion, layers, conditions);
  if (stack.size() > 0) stack.calculator(stack.size() - 1).Range(residual / ion.a());
  return Backwards(stack, stack.size(), residual);
}

Solution PunchThrough(const Ion& ion, std::span<const Layer> layers,
                      const Conditions& conditions) {
  const PreparedStack stack(ion, layers, conditions);
  Solution s = Backwards(stack, stack.size(), 0.0);
  if (!s) s.why = "the stack stops the ion at every energy up to the model's limit: " + s.why;
  return s;
}

Solution EnergyForRange(const Ion& ion, const Material& material, double range,
                        const Conditions& conditions) {
  if (!(std::isfinite(range) && range >= 0))
    throw Error("the range " + Number(range) + " mg/cm2 is not a number >= 0");
  return EnergyWithRange(Calculator(ion, material, conditions), range);
}

LossSolutions IncidentForLoss(const Ion& ion, std::span<const Layer> layers,
                              std::size_t measured, double loss, const Conditions& conditions) {
  if (measured >= layers.size())
    throw Error("the measuring layer " + std::to_string(measured + 1) + " is not in the stack of " +
                std::to_string(layers.size()) + " layers");
  CheckEnergy(loss, "energy loss");
  const PreparedStack stack(ion, layers, conditions);
  const Calculator& c = stack.calculator(measured);
  const double t = stack.thickness(measured);
  const double a = ion.a();
  const double top = TopEnergy(c);

  LossSolutions out;
  if (loss == 0) {
    out.below = NotFound("a loss of 0 needs a layer of no thickness");
    out.above = out.below;
    return out;
  }
  // Entering layer `measured` with e: the loss there.
  auto lossAt = [&](double e) { return e - c.EnergyBehind(e, t); };
  // The punch-through energy of the layer: below it the ion leaves all its energy.
  const Solution through = EnergyWithRange(c, t);
  const double ePunch = through ? through.value : top;

  // The loss keeps rising past punch-through while the exit energy's stopping power is
  // below the entry's; its maximum is where they are equal. Find the sign change of
  // S(exit) - S(entry) on a logarithmic scan, then refine it.
  auto slope = [&](double e) {
    const double exit = c.EnergyBehind(e, t);
    if (exit <= 0) return -1.0;
    return c.At(exit / a).stopping - c.At(e / a).stopping;
  };
  double eMax = top;
  if (through) {
    double prev = ePunch;
    bool bracketed = false;
    for (double e = ePunch * 1.05; e < top; e *= 1.25) {
      if (slope(e) > 0) {
        eMax = Root(slope, prev, e);
        bracketed = true;
        break;
      }
      prev = e;
    }
    if (!bracketed) eMax = top;
  }
  const double lossMax = lossAt(eMax);
  out.maximumLoss = lossMax;

  auto toIncident = [&](double eLayer) { return Backwards(stack, measured, eLayer); };
  const Solution atMax = toIncident(eMax);
  out.energyAtMaximum = atMax ? atMax.value : 0;

  if (loss > lossMax) {
    out.below = NotFound("the loss " + Number(loss) + " MeV is above the largest loss " +
                         Number(lossMax) + " MeV this layer can see");
    out.above = out.below;
    return out;
  }
  // Below the maximum: the ion stops in the layer when the loss is at most the
  // punch-through energy, otherwise it gets through a little.
  double eBelow;
  if (loss <= ePunch) {
    eBelow = loss;
    out.belowStops = true;
  } else {
    eBelow = Root([&](double e) { return lossAt(e) - loss; }, ePunch, eMax);
  }
  out.below = toIncident(eBelow);
  // Above the maximum the loss falls; it may not fall as low as `loss` before the
  // model's highest energy.
  const double lossTop = lossAt(top);
  if (lossTop > loss) {
    out.above = NotFound("above the loss maximum the loss stays above " + Number(lossTop) +
                         " MeV up to the model's highest energy " + Number(top) + " MeV");
  } else {
    out.above = toIncident(Root([&](double e) { return lossAt(e) - loss; }, eMax, top));
  }
  return out;
}

}  // namespace ravost::physics
