// The traverse of a stack of layers.
#include "ravost/physics/stack.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/physics/error.h"
#include "message_number.h"

namespace ravost::physics {

namespace {

using detail::Number;

void CheckThickness(double t, std::size_t index) {
  if (!(std::isfinite(t) && t >= 0)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "layer %zu: the thickness %.6g mg/cm2 is not a number >= 0",
                  index + 1, t);
    throw Error(buf);
  }
}

}  // namespace

double EnergyBehind(const Ion& ion, const Layer& layer, double energy,
                    const Conditions& conditions) {
  CheckThickness(layer.thickness, 0);
  return Calculator(ion, layer.material, conditions).EnergyBehind(energy, layer.thickness);
}

PreparedStack::PreparedStack(const Ion& ion, std::span<const Layer> layers,
                             const Conditions& conditions) {
  calculators_.reserve(layers.size());
  thickness_.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    CheckThickness(layers[i].thickness, i);
    calculators_.emplace_back(ion, layers[i].material, conditions);
    thickness_.push_back(layers[i].thickness);
  }
}

Traversal PreparedStack::Traverse(double energy, const Progress& progress) const {
  Traversal out;
  Traverse(energy, out, progress);
  return out;
}

void PreparedStack::Traverse(double energy, Traversal& out, const Progress& progress) const {
  if (!(std::isfinite(energy) && energy >= 0)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the energy %.6g MeV is not a number >= 0", energy);
    throw Error(buf);
  }
  out.layers.clear();
  out.exitEnergy = 0;
  out.stopped = false;
  out.stopLayer = 0;
  out.layers.reserve(size());
  double e = energy;
  for (std::size_t i = 0; i < size(); ++i) {
    LayerPassage p;
    p.entryEnergy = e;
    try {
      p.exitEnergy = calculators_[i].EnergyBehind(e, thickness_[i]);
    } catch (const Error& error) {
      // Behind the first layer the energy is not the one given: say where it arose.
      if (i == 0) throw;
      throw Error("layer " + std::to_string(i + 1) + " (" + calculators_[i].material().name() +
                  "), entered with " + Number(e) + " MeV: " + error.what());
    }
    p.loss = e - p.exitEnergy;
    if (p.exitEnergy <= 0) {
      p.stopped = true;
      p.exitEnergy = 0;
      p.loss = e;
      p.stopDepth = e > 0 ? calculators_[i].Range(e / calculators_[i].ion().a()) : 0.0;
    }
    out.layers.push_back(p);
    if (progress) progress(i + 1, size());
    e = p.exitEnergy;
    if (p.stopped) {
      out.stopped = true;
      out.stopLayer = i;
      break;
    }
  }
  out.exitEnergy = out.stopped ? 0 : e;
}

Traversal Traverse(const Ion& ion, std::span<const Layer> layers, double energy,
                   const Conditions& conditions, const Progress& progress) {
  return PreparedStack(ion, layers, conditions).Traverse(energy, progress);
}

}  // namespace ravost::physics
