// The table of common materials: the NIST compositions and densities (elements,
// compounds, plastics, gases, tissues, detector materials) with the short names people
// use ("water", "air", "mylar", "kapton", "CH2", "CsI", "P10", "isobutane", "Si", "Au").
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "ravost/physics/material.h"

namespace ravost::matter {

struct TableMaterial {
  std::string_view name;      // the table's name, e.g. "G4_MYLAR"
  std::string_view shortName; // what outputs call it, e.g. "mylar"
  std::span<const std::string_view> aliases;  // further names it is found by
  std::string_view formula;   // chemical formula where there is one, else empty
  double density = 0;         // g/cm^3 at the reference conditions
  double meanExcitation = 0;  // eV, the table's I-value (0 where it gives none)
  physics::Phase phase = physics::Phase::Solid;
  // Gases: the conditions of `density` (293.15 K and 101325 Pa unless said otherwise).
  double temperature = 293.15;  // K
  double pressure = 101325;     // Pa
  int referenceId = 0;          // NIST/ICRU material number, 0 where unknown
  physics::Basis basis = physics::Basis::Atoms;
  std::span<const physics::Component> components;
};

std::span<const TableMaterial> Materials();

// By its name, short name or an alias, case-insensitively; nullptr when none.
const TableMaterial* FindMaterial(std::string_view name);
// Every material whose name, short name, alias or formula contains `part`
// (case-insensitive), in table order.
std::vector<const TableMaterial*> SearchMaterials(std::string_view part);
// The nearest names to a text that is none (for "did you mean" in messages).
std::vector<std::string_view> SuggestMaterials(std::string_view text, std::size_t count = 3);

}  // namespace ravost::matter
