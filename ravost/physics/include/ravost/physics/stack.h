// Layers of material and the traverse of an ion through a stack of them.
//
// Units: total kinetic energies in MeV, thicknesses and depths in mg/cm^2.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "ravost/physics/stopping.h"

namespace ravost::physics {

struct Layer {
  Material material;
  double thickness = 0;  // mg/cm^2, >= 0
};

// What happens in one layer.
struct LayerPassage {
  double entryEnergy = 0;  // MeV
  double loss = 0;         // MeV
  double exitEnergy = 0;   // MeV; 0 when the ion stops in the layer
  bool stopped = false;
  double stopDepth = 0;    // mg/cm^2 from the layer's front, when stopped (its range)
};

struct Traversal {
  // One entry per layer reached, in order; when the ion stops, the last one says where.
  std::vector<LayerPassage> layers;
  double exitEnergy = 0;  // MeV behind the last layer; 0 when stopped
  bool stopped = false;
  std::size_t stopLayer = 0;  // index of the layer where the ion stopped
};

// Called after each layer with the number of layers done and the total.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// The energy behind one layer (MeV); 0 when the ion stops in it.
double EnergyBehind(const Ion& ion, const Layer& layer, double energy,
                    const Conditions& conditions = Conditions());

// The ion entering the first layer with `energy` MeV, through every layer in order.
// Throws ravost::Error for a negative or non-finite energy or thickness.
Traversal Traverse(const Ion& ion, std::span<const Layer> layers, double energy,
                   const Conditions& conditions = Conditions(), const Progress& progress = {});

// A stack prepared for one ion: one calculator per layer.
class PreparedStack {
 public:
  PreparedStack(const Ion& ion, std::span<const Layer> layers,
                const Conditions& conditions = Conditions());
  std::size_t size() const { return calculators_.size(); }
  const Calculator& calculator(std::size_t i) const { return calculators_[i]; }
  double thickness(std::size_t i) const { return thickness_[i]; }
  Traversal Traverse(double energy, const Progress& progress = {}) const;
  // The same into `out`, whose list keeps its room (for many traverses in a row).
  void Traverse(double energy, Traversal& out, const Progress& progress = {}) const;

 private:
  std::vector<Calculator> calculators_;
  std::vector<double> thickness_;  // mg/cm^2
};

}  // namespace ravost::physics
