// What a calculation needs besides the ion and the material: the cut-off omega of the
// restricted energy loss and the stopping model.
#pragma once

#include <string_view>

namespace ravost::physics {

enum class Model {
  // The proton range-energy fit scaled to the ion, with REL from the Bethe formula:
  // the interactive program's model, the default.
  Fit,
  // Electronic stopping from evaluated tables (PSTAR, ASTAR, ICRU 73) with Bragg
  // additivity and effective-charge scaling beyond them, plus the ZBL nuclear stopping
  // (S is their sum); it answers only within its data's energies (docs/validation.md).
  Evaluated,
};

// "fit" or "evaluated".
std::string_view ModelName(Model model);
// The model of that name; throws ravost::Error for any other text.
Model ParseModel(std::string_view name);

class Conditions {
 public:
  // omega in eV (> 0, finite); throws ravost::Error otherwise.
  explicit Conditions(double omegaEv = 250.0, Model model = Model::Fit);

  double omega() const { return omega_; }      // eV
  double lnOmega() const { return lnOmega_; }  // ln(omega / eV)
  Model model() const { return model_; }
  // ln(omega / eV) of omega in single precision, as the range-fit model stores it.
  double fitLnOmega() const { return fitLnOmega_; }

 private:
  double omega_;
  double lnOmega_;
  double fitLnOmega_;
  Model model_;
};

}  // namespace ravost::physics
