// Energy and range straggling, multiple scattering and the time of flight through a stack.
#include "ravost/physics/straggling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/data/nuclides.h"
#include "ravost/physics/detail/second_moment.h"
#include "ravost/physics/error.h"
#include "message_number.h"

namespace ravost::physics {

namespace {

// 4 pi N_A r_e^2 m_e c^2 (MeV cm^2/mol; Particle Data Group, Rev. Part. Phys., "Passage
// of particles through matter").
constexpr double kBetheK = 0.307075;
constexpr double kElectronMass = data::kElectronMassMeV;
constexpr double kFineStructure = 1 / 137.035999084;  // CODATA 2018
// Highland's constant and log coefficient (Lynch and Dahl, Nucl. Instrum. Meth. B 58
// (1991) 6), MeV and dimensionless.
constexpr double kHighlandMeV = 13.6;
constexpr double kHighlandLog = 0.038;

using detail::Number;

// Velocity and momentum of a body of `mass` MeV/c^2 with kinetic energy `energy` MeV.
struct Motion {
  double beta2 = 0;
  double gamma = 1;
  double pBeta = 0;  // MeV
};

Motion MotionOf(double mass, double energy) {
  Motion m;
  m.gamma = 1 + energy / mass;
  const double p2 = energy * (energy + 2 * mass);
  m.beta2 = p2 / ((energy + mass) * (energy + mass));
  m.pBeta = p2 / (energy + mass);
  return m;
}

// The straggling rate (MeV^2 per mg/cm^2) for `factor`, the second moment in units of
// its non-relativistic Rutherford value: gamma^2 factor times Bohr's classical rate, with
// the largest transfer of a projectile of finite mass.
double Rate(int z, double zOverA, double mass, const Motion& m, double factor) {
  const double r = kElectronMass / mass;
  const double finiteMass = 1 / (1 + 2 * m.gamma * r + r * r);
  return 1e-3 * kBetheK * kElectronMass * zOverA * z * z * m.gamma * m.gamma * factor *
         finiteMass;
}

double BetaGamma(const Motion& m) { return std::sqrt(m.beta2) * m.gamma; }

// One layer's material for one ion, as the integrals over the slowing down need it.
struct LayerModel {
  const Calculator* calc = nullptr;
  int z = 1;
  int a = 1;
  double mass = 0;         // MeV/c^2, the bare ion
  double zOverA = 0;       // mol/g
  StragglingTheory theory = StragglingTheory::LindhardSorensen;
  const detail::SecondMomentTable* table = nullptr;
  double minEnergy = 0;    // MeV (total): the model's lowest energy with values of its own
  double floorEnergy = 0;  // MeV (total): no integration below

  double Factor(const Motion& m) const {
    if (theory == StragglingTheory::Bohr) return 1 - 0.5 * m.beta2;
    return table->At(BetaGamma(m));
  }
  double RateAt(double energy) const {
    const Motion m = MotionOf(mass, energy);
    return Rate(z, zOverA, mass, m, Factor(m));
  }
  double StoppingAt(double energy) const {
    return calc->At(std::max(energy, minEnergy) / a).stopping;
  }
  double RangeAt(double energy) const {
    if (energy >= minEnergy) return calc->Range(energy / a);
    return calc->Range(minEnergy / a) * energy / minEnergy;
  }
};

LayerModel MakeModel(const Calculator& calc, StragglingTheory theory,
                     const detail::SecondMomentTable* table) {
  LayerModel m;
  m.calc = &calc;
  m.z = calc.ion().z();
  m.a = calc.ion().a();
  m.mass = IonMass(calc.ion());
  m.zOverA = 1 / calc.material().aOverZ();
  m.theory = theory;
  m.table = table;
  m.minEnergy = calc.minEnergyPerNucleon() * m.a;
  m.floorEnergy = std::max(kStragglingFloorPerNucleon, calc.minEnergyPerNucleon()) * m.a;
  return m;
}

// Integrals over the ion's slowing down from `hi` to `lo` MeV, each of f(E) dE/S(E), that
// is of f along the path (mg/cm^2).
struct Integrals {
  double variance = 0;    // f = rate/S^2: (mg/cm^2)^2, the depth variance gathered
  double time = 0;        // f = 1/(beta c): (mg/cm^2) ns/cm
  double scatter = 0;     // f = 1/(p beta)^2: mg/cm^2 / MeV^2
  double scatterLog = 0;  // f = 1/beta^2: mg/cm^2
};

// Gauss-Legendre, 4 points on [-1, 1].
constexpr std::array<double, 4> kNodes{-0.8611363115940526, -0.3399810435848563,
                                       0.3399810435848563, 0.8611363115940526};
constexpr std::array<double, 4> kWeights{0.3478548451374538, 0.6521451548625461,
                                         0.6521451548625461, 0.3478548451374538};

// Panels of at most 10% in energy (ln E); the integrands are smooth powers of E there.
template <class F>
void Quadrature(double lo, double hi, const F& f) {
  const double uLo = std::log(lo);
  const double span = std::log(hi) - uLo;
  const int panels = std::clamp(static_cast<int>(std::ceil(span / 0.1)), 1, 2000);
  const double h = span / panels;
  for (int i = 0; i < panels; ++i) {
    const double mid = uLo + (i + 0.5) * h;
    for (int k = 0; k < 4; ++k) {
      const double e = std::exp(mid + 0.5 * h * kNodes[k]);
      f(e, 0.5 * h * kWeights[k] * e);  // dE = E du
    }
  }
}

// The slowing down from `hi` to `lo` MeV (0 <= lo <= hi). The variance and the time are
// integrated down to the floor energy; below it they count with the values at the floor
// (the straggling per unit path, and a velocity falling as the square root of an energy
// that falls in proportion to the path). The angle integrals need lo > 0.
Integrals Slowing(const LayerModel& m, double lo, double hi, bool angles) {
  Integrals out;
  if (!(hi > lo)) return out;
  const double top = std::max(lo, m.floorEnergy);
  const double bottom = std::max(lo, m.minEnergy);
  // Where the angles run over the same interval (an ion that gets through, above the
  // floor), one pass gives all four integrals from the same stopping powers.
  const bool together = angles && lo > 0 && bottom == top;
  if (hi > top) {
    Quadrature(top, hi, [&](double e, double de) {
      const Motion mo = MotionOf(m.mass, e);
      const double s = m.StoppingAt(e);
      const double path = de / s;
      out.variance += path * Rate(m.z, m.zOverA, m.mass, mo, m.Factor(mo)) / (s * s);
      out.time += path / (std::sqrt(mo.beta2) * kSpeedOfLightCmPerNs);
      if (together) {
        out.scatter += path / (mo.pBeta * mo.pBeta);
        out.scatterLog += path / mo.beta2;
      }
    });
  }
  if (lo < m.floorEnergy) {
    const double e1 = std::min(hi, m.floorEnergy);
    const double path = m.RangeAt(e1) - (lo > 0 ? m.RangeAt(lo) : 0.0);
    // The straggling's integrand counts with its value at the floor, also for an ion that
    // enters below it: there the stopping power falls in proportion to the energy, and
    // dividing by its value at e1 would make the spread of a short range grow without
    // bound as the energy falls.
    const double s = m.StoppingAt(m.floorEnergy);
    const Motion mo = MotionOf(m.mass, e1);
    out.variance += std::max(path, 0.0) * m.RateAt(m.floorEnergy) / (s * s);
    const double slope = m.RangeAt(e1) / e1;  // mg/cm^2 per MeV
    out.time += 2 * slope * e1 * (1 - std::sqrt(lo / e1)) /
                (std::sqrt(mo.beta2) * kSpeedOfLightCmPerNs);
  }
  if (angles && lo > 0 && !together) {
    if (hi > bottom) {
      Quadrature(bottom, hi, [&](double e, double de) {
        const Motion mo = MotionOf(m.mass, e);
        const double path = de / m.StoppingAt(e);
        out.scatter += path / (mo.pBeta * mo.pBeta);
        out.scatterLog += path / mo.beta2;
      });
    }
  }
  return out;
}

// Highland's width from the integrals over the path (already divided by X0).
double HighlandWidth(int z, double scatter, double scatterLog) {
  if (!(scatter > 0 && scatterLog > 0)) return 0;
  const double bracket = 1 + kHighlandLog * std::log(z * z * scatterLog);
  if (!(bracket > 0)) return 0;
  return kHighlandMeV * z * std::sqrt(scatter) * bracket;
}

// Tsai's radiation logarithms of element z (Particle Data Group, table of L_rad, L'_rad).
double RadiationLengthOfElement(int z, double atomicMass) {
  double lRad = 0, lRadPrime = 0;
  switch (z) {
    case 1: lRad = 5.31, lRadPrime = 6.144; break;
    case 2: lRad = 4.79, lRadPrime = 5.621; break;
    case 3: lRad = 4.74, lRadPrime = 5.805; break;
    case 4: lRad = 4.71, lRadPrime = 5.924; break;
    default:
      lRad = std::log(184.15 * std::pow(z, -1.0 / 3));
      lRadPrime = std::log(1194 * std::pow(z, -2.0 / 3));
  }
  const double a2 = (kFineStructure * z) * (kFineStructure * z);
  const double coulomb =
      a2 * (1 / (1 + a2) + 0.20206 - 0.0369 * a2 + 0.0083 * a2 * a2 - 0.002 * a2 * a2 * a2);
  // 4 alpha r_e^2 N_A = 1/(716.408 g/cm^2) per g/mol.
  const double inverse = (z * z * (lRad - coulomb) + z * lRadPrime) / (716.408 * atomicMass);
  return 1 / inverse;
}

void CheckOptions(const Ion& ion, const SpreadOptions& o) {
  IonMass(ion, o.charge);  // checks the charge state
  if (!(std::isfinite(o.sigmaEnergy) && o.sigmaEnergy >= 0))
    throw Error("the incident energy spread " + Number(o.sigmaEnergy) +
                " MeV is not a number >= 0");
  if (!(std::isfinite(o.sigmaAngle) && o.sigmaAngle >= 0))
    throw Error("the incident angular spread " + Number(o.sigmaAngle) +
                " rad is not a number >= 0");
}

std::shared_ptr<const detail::SecondMomentTable> MakeTable(const Ion& ion, double mass,
                                                           double highEnergy) {
  const double low = BetaGamma(MotionOf(mass, kStragglingFloorPerNucleon * ion.a()));
  const double high = BetaGamma(MotionOf(mass, std::max(highEnergy, kStragglingFloorPerNucleon * ion.a())));
  return std::make_shared<const detail::SecondMomentTable>(kFineStructure * ion.z(), low, high);
}

void CheckEnergy(double energy) {
  if (!(std::isfinite(energy) && energy >= 0))
    throw Error("the energy " + Number(energy) + " MeV is not a number >= 0");
}

}  // namespace

std::string_view StragglingTheoryName(StragglingTheory theory) {
  return theory == StragglingTheory::Bohr ? "bohr" : "ls";
}

StragglingTheory ParseStragglingTheory(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "bohr") return StragglingTheory::Bohr;
  if (lower == "ls" || lower == "lindhard-sorensen") return StragglingTheory::LindhardSorensen;
  throw Error("no straggling theory named \"" + std::string(name) +
              "\" (use bohr or ls, Lindhard-Sorensen)");
}

double StragglingRate(const Ion& ion, const Material& material, double energy,
                      StragglingTheory theory) {
  CheckEnergy(energy);
  const double mass = IonMass(ion);
  const Motion m = MotionOf(mass, energy);
  const double factor = theory == StragglingTheory::Bohr
                            ? 1 - 0.5 * m.beta2
                            : detail::SecondMomentFactor(kFineStructure * ion.z(),
                                                         std::sqrt(m.beta2));
  return Rate(ion.z(), 1 / material.aOverZ(), mass, m, factor);
}

double RadiationLength(const Material& material) {
  const auto& components = material.spec().components;
  const auto& w = material.massFractions();
  double inverse = 0;
  for (std::size_t i = 0; i < components.size(); ++i)
    inverse += w[i] / RadiationLengthOfElement(components[i].z, components[i].a);
  return 1 / inverse;
}

double HighlandAngle(int charge, double pBeta, double beta, double radiationLengths) {
  if (!(pBeta > 0 && beta > 0 && radiationLengths > 0)) return 0;
  return HighlandWidth(charge, radiationLengths / (pBeta * pBeta),
                       radiationLengths / (beta * beta));
}

double RangeStraggling(const Calculator& calculator, double energy, StragglingTheory theory) {
  CheckEnergy(energy);
  if (energy == 0) return 0;
  std::shared_ptr<const detail::SecondMomentTable> table;
  if (theory == StragglingTheory::LindhardSorensen)
    table = MakeTable(calculator.ion(), IonMass(calculator.ion()), energy);
  const LayerModel m = MakeModel(calculator, theory, table.get());
  calculator.Range(energy / m.a);  // checks the energy against the model
  return std::sqrt(Slowing(m, 0, energy, false).variance);
}

BeamStack::BeamStack(const Ion& ion, std::span<const Layer> layers, const Conditions& conditions,
                     const SpreadOptions& options)
    : BeamStack(ion, layers, conditions, options, -1) {}

BeamStack::BeamStack(const Ion& ion, std::span<const Layer> layers, const Conditions& conditions,
                     const SpreadOptions& options, double topEnergy)
    : ion_(ion), stack_(ion, layers, conditions), options_(options) {
  CheckOptions(ion, options);
  radiationLength_.reserve(layers.size());
  double top = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    radiationLength_.push_back(RadiationLength(layers[i].material));
    top = std::max(top, stack_.calculator(i).maxEnergyPerNucleon() * ion.a());
  }
  if (topEnergy >= 0) top = std::min(top, topEnergy);
  if (options.theory == StragglingTheory::LindhardSorensen) table_ = MakeTable(ion, IonMass(ion), top);
}

BeamTraversal BeamStack::Traverse(double energy) const {
  return Traverse(energy, options_.sigmaEnergy, options_.sigmaAngle);
}

BeamTraversal BeamStack::Traverse(double energy, double sigmaEnergy, double sigmaAngle) const {
  SpreadOptions incident = options_;
  incident.sigmaEnergy = sigmaEnergy;
  incident.sigmaAngle = sigmaAngle;
  CheckOptions(ion_, incident);
  BeamTraversal out;
  out.mean = stack_.Traverse(energy);
  out.incident = Beam(ion_, energy, options_.charge);
  out.layers.reserve(out.mean.layers.size());
  const int z = ion_.z();
  double variance = sigmaEnergy * sigmaEnergy;  // MeV^2
  double scatter = 0, scatterLog = 0;  // over X0, summed over the layers passed
  double time = 0;
  bool timeKnown = true;
  for (std::size_t i = 0; i < out.mean.layers.size(); ++i) {
    const LayerPassage& p = out.mean.layers[i];
    const Calculator& calc = stack_.calculator(i);
    const LayerModel m = MakeModel(calc, options_.theory, table_.get());
    const double thickness = stack_.thickness(i);
    LayerSpread s;
    s.radiationLength = radiationLength_[i];
    const double x0 = 1000 * s.radiationLength;  // mg/cm^2
    s.radiationLengths = thickness / x0;
    if (p.entryEnergy > 0) {
      const Motion in = MotionOf(m.mass, p.entryEnergy);
      const double path = p.stopped ? p.stopDepth : thickness;
      const double xi = 0.5e-3 * kBetheK * m.zOverA * z * z * path / in.beta2;  // MeV
      const double r = kElectronMass / m.mass;
      const double tMax = 2 * kElectronMass * in.beta2 * in.gamma * in.gamma /
                          (1 + 2 * in.gamma * r + r * r);
      s.kappa = xi / tMax;
    }
    const Integrals g = Slowing(m, p.exitEnergy, p.entryEnergy, !p.stopped);
    double layerTime = g.time;  // (mg/cm^2) ns/cm
    if (p.stopped) {
      const double sIn = p.entryEnergy > 0 ? m.StoppingAt(p.entryEnergy) : 0;
      const double depthVariance = (sIn > 0 ? variance / (sIn * sIn) : 0.0) + g.variance;
      s.sigmaStopDepth = std::sqrt(depthVariance);
      variance = 0;
    } else {
      const double sIn = m.StoppingAt(p.entryEnergy);
      const double sOut = m.StoppingAt(p.exitEnergy);
      const double own = sOut * sOut * g.variance;
      const double ratio = sOut / sIn;
      variance = variance * ratio * ratio + own;
      s.ownSigmaEnergy = std::sqrt(own);
      s.sigmaEnergy = std::sqrt(variance);
      const double ownScatter = g.scatter / x0, ownLog = g.scatterLog / x0;
      s.ownSigmaAngle = HighlandWidth(z, ownScatter, ownLog);
      scatter += ownScatter;
      scatterLog += ownLog;
      const double multiple = HighlandWidth(z, scatter, scatterLog);
      s.sigmaAngle = std::sqrt(sigmaAngle * sigmaAngle + multiple * multiple);
    }
    s.exit = Beam(ion_, p.exitEnergy, options_.charge);
    const std::optional<double> density = calc.material().density();
    if (thickness == 0) {
      s.time = 0.0;
    } else if (density) {
      s.time = layerTime / (1000 * *density);
    }
    if (s.time) {
      time += *s.time;
    } else {
      timeKnown = false;
    }
    out.layers.push_back(s);
  }
  if (timeKnown) out.time = time;
  return out;
}

BeamTraversal TraverseBeam(const Ion& ion, std::span<const Layer> layers, double energy,
                           const Conditions& conditions, const SpreadOptions& options) {
  CheckEnergy(energy);
  return BeamStack(ion, layers, conditions, options, energy).Traverse(energy);
}

}  // namespace ravost::physics
