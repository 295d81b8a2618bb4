// The inverse questions, one each: C-12 through a telescope of 2 um Mylar, 50 um and
// 300 um silicon.
#include <cstdio>
#include <vector>

#include "ravost/matter/material_text.h"
#include "ravost/physics.h"

int main() {
  using namespace ravost::physics;
  using ravost::matter::ParseLayer;
  const Ion c12 = Ion::Parse("12C");
  const std::vector<Layer> telescope{ParseLayer("mylar 2um"), ParseLayer("Si 50um"),
                                     ParseLayer("Si 300um")};
  const Material si = telescope[1].material;

  // Degrader: the silicon that takes 600 MeV down to 250 MeV.
  const Solution t = ThicknessForResidual(c12, si, 600, 250);
  std::printf("600 -> 250 MeV: %.4g mg/cm2 = %.4g um of Si\n", t.value,
              MgCm2ToMicrometres(t.value, si));

  // The incident energy that leaves 400 MeV behind the telescope.
  const Solution in = IncidentForResidual(c12, telescope, 400);
  std::printf("400 MeV behind the telescope: %.5g MeV in front\n", in.value);

  // The incident energies that lose 30 MeV in the 50 um detector (layer 1): two roots.
  const LossSolutions loss = IncidentForLoss(c12, telescope, 1, 30);
  std::printf("30 MeV in the 50 um layer: %.5g MeV (%s) or %.5g MeV; at most %.4g MeV\n",
              loss.below.value, loss.belowStops ? "stops in it" : "passes", loss.above.value,
              loss.maximumLoss);

  // The least energy that gets through all three layers.
  const Solution punch = PunchThrough(c12, telescope);
  std::printf("punch-through: %.5g MeV\n", punch.value);

  // The energy whose range in Mylar is 1 mm.
  const Material mylar = telescope[0].material;
  const Solution e = EnergyForRange(c12, mylar, MicrometresToMgCm2(1000, mylar));
  std::printf("range 1 mm of Mylar: %.5g MeV\n", e.value);

  // A question without an answer says why.
  const Solution none = ThicknessForResidual(c12, si, 100, 200);
  std::printf("100 -> 200 MeV: %s\n", none ? "?" : none.why.c_str());
}
