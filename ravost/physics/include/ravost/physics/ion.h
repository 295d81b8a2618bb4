// An ion: charge number Z and mass number A.
#pragma once

#include <string>
#include <string_view>

#include "ravost/physics/detail/fit_model.h"

namespace ravost::physics {

// Highest charge number of the model's element table (mean excitation energies and
// labels); ions and the elements of materials must lie in 1..kMaxZ.
inline constexpr int kMaxZ = 105;
// Highest mass number taken for an ion or an element.
inline constexpr int kMaxMassNumber = 500;

class Ion {
 public:
  // Z in 1..kMaxZ, A in Z..kMaxMassNumber; anything else throws ravost::Error.
  Ion(int z, int a);

  // From a nuclide's name: "12C", "C-12", "C12", "c12", "12-C", "He-4", and the names of
  // the light ions "p" (proton), "d" (deuteron), "t" (triton), "a" or "alpha". Letters
  // may be in any case. Throws ravost::Error naming the text when it is none of these.
  static Ion Parse(std::string_view notation);

  int z() const { return z_; }
  int a() const { return a_; }
  // The nuclide's atomic mass in u (AME2020 where the table has it, otherwise A).
  double massU() const { return massU_; }
  // "C-12", "H-1", "U-238".
  std::string name() const;

  // The range-fit model's constants of this ion.
  const detail::IonConstants& fit() const { return fit_; }

  friend bool operator==(const Ion& x, const Ion& y) { return x.z_ == y.z_ && x.a_ == y.a_; }

 private:
  int z_ = 0;
  int a_ = 0;
  double massU_ = 0;
  detail::IonConstants fit_;
};

}  // namespace ravost::physics
