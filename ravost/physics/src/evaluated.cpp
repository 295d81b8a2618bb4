// The evaluated-table stopping model.
#include "ravost/physics/detail/evaluated.h"

#include "ravost/physics/error.h"

namespace ravost::physics::detail {

struct EvaluatedCurves {};

std::shared_ptr<const EvaluatedCurves> MakeEvaluatedCurves(const Ion&, const Material&,
                                                           const Conditions&) {
  throw Error("the evaluated stopping model is not part of this build yet");
}

double EvaluatedMaxEnergy(const EvaluatedCurves&) { return 0; }
double EvaluatedMinEnergy(const EvaluatedCurves&) { return 0; }
StoppingValues EvaluatedAt(const EvaluatedCurves&, double) { return {}; }
double EvaluatedRange(const EvaluatedCurves&, double) { return 0; }

}  // namespace ravost::physics::detail
