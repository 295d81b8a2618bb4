// The one error convention of the library: input that the physics cannot take (a charge
// number outside the element table, a non-positive amount, a NaN energy...) throws
// ravost::Error, whose message names the bad value and what was expected. Answers that
// merely do not exist (a residual energy above the incident one, a loss above the
// largest possible) are not errors: the solvers return them as "no solution" results.
#pragma once

#include <stdexcept>
#include <string>

namespace ravost {

class Error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace ravost
