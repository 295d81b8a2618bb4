// Inside the matter layer: what the unit table can tell the material parser.
#pragma once

#include <string_view>

#include "ravost/matter/units.h"

namespace ravost::matter::detail {

// The kind of quantity whose unit is spelt most like the unit of `text` ("1mg/cm" is
// most like a thickness); None when no unit is a letter or two away.
QuantityKind NearestKind(std::string_view text);

}  // namespace ravost::matter::detail
