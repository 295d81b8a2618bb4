// Inside the matter layer: table materials as physics values.
#pragma once

#include "ravost/matter/table.h"
#include "ravost/physics/material.h"

namespace ravost::matter::detail {

// The material as the table gives it: named by its short name, with the table's density,
// state, NIST number and I-value as reference data.
physics::MaterialSpec TableSpec(const TableMaterial& material);

// The same, prepared once on first use and shared afterwards (materials are immutable).
const physics::Material& PreparedTableMaterial(const TableMaterial& material);

}  // namespace ravost::matter::detail
