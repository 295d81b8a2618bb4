// The traverse of a stack: C-12 through a gas telescope (2 um Mylar window, 6 cm of
// isobutane at 50 mbar, 300 um silicon), what each layer takes, and where a slower ion
// stops.
#include <cstdio>
#include <vector>

#include "ravost/matter/material_text.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost::physics;
  using ravost::matter::ParseLayer;
  const Ion c12 = Ion::Parse("C-12");
  const std::vector<Layer> telescope{ParseLayer("mylar 2um"), ParseLayer("isobutane 50mbar 6cm"),
                                     ParseLayer("Si 300um")};
  for (double energy : {600.0, 120.0}) {  // MeV
    const Traversal t = Traverse(c12, telescope, energy);
    std::printf("C-12 at %g MeV:\n", energy);
    for (std::size_t i = 0; i < t.layers.size(); ++i) {
      const LayerPassage& p = t.layers[i];
      std::printf("  %-12s %8.6g mg/cm2  in %8.4f MeV  loss %8.4f MeV  out %8.4f MeV",
                  telescope[i].material.name().c_str(), telescope[i].thickness, p.entryEnergy,
                  p.loss, p.exitEnergy);
      if (p.stopped)
        std::printf("  stops at %.4g um", MgCm2ToMicrometres(p.stopDepth, telescope[i].material));
      std::printf("\n");
    }
    if (!t.stopped) std::printf("  behind the stack: %.4f MeV\n", t.exitEnergy);
  }
}
