// The spread of a beam behind a stack of layers: energy-loss straggling, range
// straggling, multiple-scattering angle, with the beam quantities and the time of flight
// behind every layer.
//
// An addition to the stopping model, which gives mean values only: the mean energies and
// stop depths here are the model's own (the traverse of stack.h, unchanged), and the
// spreads are worked out around them. docs/straggling.md gives the formulas, their
// references, comparisons with measurements and where the numbers are rough.
//
//   Energy straggling: Bohr's variance with the relativistic factor for free electrons
//   (Bohr), or with the exact Dirac cross-section of a point nucleus in place of its
//   first-Born value (Lindhard and Sorensen, the default). A layer's own variance comes
//   from integrating the straggling over the slowing down; a spread that enters a layer
//   leaves it scaled by S(exit)/S(entry). The stop depth's spread is the same integral
//   taken down to rest.
//   Angle: Highland's formula in the Lynch-Dahl form, 1/(p beta)^2 and 1/beta^2 integrated
//   over the layers passed, the radiation length from the composition.
//
// Units: energies MeV (total kinetic), thicknesses and depths mg/cm^2, straggling rates
// MeV^2 per mg/cm^2, radiation lengths g/cm^2, angles rad (projected, one plane), times
// ns, rigidity T m.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ravost/physics/beam.h"
#include "ravost/physics/stack.h"

namespace ravost::physics {

enum class StragglingTheory {
  // Bohr's formula with the relativistic factor: the variance of the energy given to
  // free electrons in first Born approximation.
  Bohr,
  // Lindhard and Sorensen: the same with the exact Dirac (Mott) cross-section of a point
  // charge; above it for heavy fast ions (uranium at 1 GeV/u: three times the variance),
  // Bohr's value for light or slow ones. The default.
  LindhardSorensen,
};

// "bohr" or "ls"; ParseStragglingTheory also takes "lindhard-sorensen" and any case.
std::string_view StragglingTheoryName(StragglingTheory theory);
StragglingTheory ParseStragglingTheory(std::string_view name);

// Below this energy per nucleon (MeV/u) the straggling and the time are not integrated:
// the free-electron picture does not hold there and the range fit scales its values
// linearly. The last part of a range counts with the values at this energy.
inline constexpr double kStragglingFloorPerNucleon = 0.1;

// The variance of the energy loss per unit of areal density (MeV^2 per mg/cm^2) of the
// fully stripped ion at kinetic energy `energy` MeV in `material`. A thin layer of t
// mg/cm^2 gives a spread (1 sigma) of sqrt(rate * t) MeV.
double StragglingRate(const Ion& ion, const Material& material, double energy,
                      StragglingTheory theory = StragglingTheory::LindhardSorensen);

// The radiation length of the material (g/cm^2): Tsai's formula per element, as the
// Particle Data Group tabulates it, combined by mass fractions.
double RadiationLength(const Material& material);

// Highland's formula in the Lynch-Dahl form: the width (rad) of the projected angle
// distribution of a particle of charge `charge`, with p beta = `pBeta` MeV, behind
// `radiationLengths` (x/X0) of matter, for a layer thin enough that p beta stays put:
//   13.6 MeV / (p beta) z sqrt(x/X0) (1 + 0.038 ln(x z^2 / (X0 beta^2))).
// 0 where the logarithm's bracket is not positive (x/X0 far below the formula's range).
double HighlandAngle(int charge, double pBeta, double beta, double radiationLengths);

// The spread (1 sigma, mg/cm^2) of the range of the ion entering `calculator`'s material
// with exactly `energy` MeV.
double RangeStraggling(const Calculator& calculator, double energy,
                       StragglingTheory theory = StragglingTheory::LindhardSorensen);

struct SpreadOptions {
  // The charge state for the rigidity (1..Z); none: fully stripped.
  std::optional<int> charge{};
  StragglingTheory theory = StragglingTheory::LindhardSorensen;
  double sigmaEnergy = 0;  // MeV, the incident beam's own energy spread (1 sigma), >= 0
  double sigmaAngle = 0;   // rad, the incident beam's own angular spread (1 sigma), >= 0
};

// What the beam looks like behind one layer, beside the model's LayerPassage.
struct LayerSpread {
  // Energy spread (1 sigma, MeV) behind the layer, everything in front of it included;
  // 0 when the ion stops in the layer.
  double sigmaEnergy = 0;
  // The layer's own straggling: the spread behind it for an ion entering with exactly
  // the mean entry energy (MeV); 0 when the ion stops in it.
  double ownSigmaEnergy = 0;
  // When the ion stops in the layer: the spread of the stop depth (mg/cm^2), from the
  // straggling down to rest and the spread it entered with.
  double sigmaStopDepth = 0;
  // Angular spread (1 sigma of the projected angle, rad) behind the layer from every layer
  // so far and the beam's own; 0 when the ion stops in the layer.
  double sigmaAngle = 0;
  // From this layer alone, for an ion entering it with the mean energy (rad).
  double ownSigmaAngle = 0;
  double radiationLength = 0;   // g/cm^2 of the layer's material
  double radiationLengths = 0;  // the layer's thickness in radiation lengths, x/X0
  // Vavilov's kappa of the layer at entry (the mean loss to free electrons over the
  // largest single transfer, roughly): above about 10 the loss is Gaussian and sigma
  // describes it; well below 1 it has a Landau tail and sigma overstates the peak's width.
  double kappa = 0;
  BeamState exit;  // at the mean energy behind the layer (at rest when the ion stops)
  // Time in the layer (ns): the flight through it, or, when the ion stops, the time until
  // it comes to rest. None when the material has no density (a length is needed).
  std::optional<double> time;
};

struct BeamTraversal {
  Traversal mean;                   // the model's traverse: mean energies, losses, stop
  BeamState incident;               // the beam in front of the first layer
  std::vector<LayerSpread> layers;  // one per entry of mean.layers, in the same order
  // Through the whole stack (or to the stop), ns; none when a layer reached has no density.
  std::optional<double> time;
};

namespace detail {
struct SecondMomentTable;
}

// A stack prepared for one ion with the spreads: the prepared traverse of stack.h plus
// each layer's radiation length and the straggling theory's values for the ion.
// Immutable; safe to share between threads.
class BeamStack {
 public:
  // Throws ravost::Error for a bad layer (as PreparedStack) or bad options.
  BeamStack(const Ion& ion, std::span<const Layer> layers,
            const Conditions& conditions = Conditions(), const SpreadOptions& options = {});

  const PreparedStack& stack() const { return stack_; }
  const SpreadOptions& options() const { return options_; }

  // The ion entering the first layer with `energy` MeV (and the options' spreads).
  BeamTraversal Traverse(double energy) const;
  // The same with the incident beam's own spreads given here: energy (MeV) and angle (rad),
  // 1 sigma each, >= 0.
  BeamTraversal Traverse(double energy, double sigmaEnergy, double sigmaAngle) const;

 private:
  friend BeamTraversal TraverseBeam(const Ion&, std::span<const Layer>, double, const Conditions&,
                                    const SpreadOptions&);
  // Tabulates the straggling theory's values up to `topEnergy` MeV only.
  BeamStack(const Ion& ion, std::span<const Layer> layers, const Conditions& conditions,
            const SpreadOptions& options, double topEnergy);

  Ion ion_;
  PreparedStack stack_;
  SpreadOptions options_;
  std::vector<double> radiationLength_;  // g/cm^2 per layer
  std::shared_ptr<const detail::SecondMomentTable> table_;
};

// One-off form.
BeamTraversal TraverseBeam(const Ion& ion, std::span<const Layer> layers, double energy,
                           const Conditions& conditions = Conditions(),
                           const SpreadOptions& options = {});

}  // namespace ravost::physics
