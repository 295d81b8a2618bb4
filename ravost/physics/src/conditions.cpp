#include "ravost/physics/conditions.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ravost/physics/error.h"

namespace ravost::physics {

std::string_view ModelName(Model model) {
  return model == Model::Evaluated ? "evaluated" : "fit";
}

Model ParseModel(std::string_view name) {
  if (name == "fit") return Model::Fit;
  if (name == "evaluated") return Model::Evaluated;
  throw Error("unknown stopping model \"" + std::string(name) + "\" (use fit or evaluated)");
}

Conditions::Conditions(double omegaEv, Model model) : omega_(omegaEv), model_(model) {
  // The range-fit model keeps omega in single precision: it must be a normal float.
  if (!(std::isfinite(omegaEv) && omegaEv >= 1e-30 && omegaEv <= 1e30)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "omega %.6g eV is outside 1e-30..1e30 eV", omegaEv);
    throw Error(buf);
  }
  lnOmega_ = std::log(omegaEv);
  fitLnOmega_ = std::log(static_cast<double>(static_cast<float>(omegaEv)));
}

}  // namespace ravost::physics
