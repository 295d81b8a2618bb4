// The calculations of the ravost command line, each from resolved values to a table with
// its provenance: the same functions serve the commands and the batch runner, so that a
// case gives the same numbers whichever way it comes in.
//
// Units: energies per nucleon MeV/u, total energies MeV, thicknesses mg/cm^2 (with
// micrometre columns where the density is known), stopping power and REL MeV/(mg/cm^2).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ravost/output/table.h"
#include "ravost/physics.h"

namespace ravost::cli {

// A question the library answers with "no solution" (a residual energy above the incident
// one, a loss larger than the layer can see): not a bad command line, but no answer.
class NoAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A material as the user gave it: the text and what the matter layer made of it.
struct GivenMaterial {
  std::string text;
  physics::Material material;
};
GivenMaterial MakeGivenMaterial(std::string_view text);

struct GivenLayer {
  std::string text;
  physics::Layer layer;
};
GivenLayer MakeGivenLayer(std::string_view text);

// The material's provenance: composition, density and the I-value `model` takes, and
// whether the user gave them (a density or pressure in the text, an I= token).
output::MaterialInfo Describe(const GivenMaterial& material, physics::Model model);

// The provenance common to all commands.
output::Meta MakeMeta(std::string_view command, const physics::Conditions& conditions);

// R, S and REL at each energy per nucleon: columns E/A, E, R, R_um (when the density is
// known), S, REL.
output::Table RangeTable(const physics::Ion& ion, const GivenMaterial& material,
                         const std::vector<double>& energiesPerNucleon, const physics::Conditions& conditions);

// The range table in the .tab file's shape: columns E/A, R (mg/cm2, or um when
// `micrometre`), S, REL, with the single-precision unit conversion of the interactive
// program so that the .tab output is the same file.
output::Table TabTable(const physics::Ion& ion, const GivenMaterial& material,
                       const std::vector<double>& energiesPerNucleon, bool micrometre,
                       const physics::Conditions& conditions);
// The interactive program's names for the .tab title: "He-4" and "2-H;1-O;Solid".
std::string ProgramIonName(const physics::Ion& ion);
std::string ProgramLabel(const physics::Material& material);

// The traverse at each incident energy (MeV): one row per layer reached, columns E0,
// layer, material, thickness, entry, loss, exit, stopped, stop_depth. Further columns
// (straggling) can be added to the returned table.
output::Table StackTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers,
                         const std::vector<double>& energies, const physics::Conditions& conditions);
// The same on a stack prepared once for many cases.
output::Table StackTable(const physics::PreparedStack& stack, const std::vector<double>& energies);

// The rows of StackTable(stack, {e0}) as JSON objects separated by commas, the same text
// as output::AppendRowJson gives for them, written straight from the traverse for a batch
// of many cases through one stack: the layers' constant columns are made into text once,
// and each energy is written once though two columns show it.
class StackRowsJson {
 public:
  // One object per stack, used with that stack alone.
  void Append(std::string& out, const physics::PreparedStack& stack, double e0);

 private:
  // A text followed by kPadding readable bytes, so that it is copied in whole blocks.
  struct Text {
    static constexpr std::size_t kPadding = 16;
    std::string bytes;
    std::size_t size = 0;
    explicit Text(std::string text = {}) : bytes(std::move(text)), size(bytes.size()) { bytes.append(kPadding, ' '); }
  };
  std::vector<Text> layerTexts_;  // ,"layer":N,"material":...,"thickness":T,"entry":
  Text rowStart_;    // {"E0":
  Text lossKey_;     // ,"loss":
  Text exitKey_;     // ,"exit":
  Text stoppedKey_;  // ,"stopped":true,"stop_depth":
  Text goesOn_;      // ,"stopped":false,"stop_depth":null}
  physics::Traversal traversal_;  // its room kept from one case to the next
};

// The thickness of `material` that takes the ion from `energy` to `residual` MeV.
output::Table ThicknessTable(const physics::Ion& ion, const GivenMaterial& material, double energy,
                             double residual, const physics::Conditions& conditions);

// The incident energy that leaves `residual` MeV behind the stack.
output::Table IncidentForResidualTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers,
                                       double residual, const physics::Conditions& conditions);
// The incident energies (both roots where there are two) that lose `loss` MeV in layer
// `measured` (0-based).
output::Table IncidentForLossTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers,
                                   std::size_t measured, double loss, const physics::Conditions& conditions);

// The least incident energy that gets through every layer.
output::Table PunchTable(const physics::Ion& ion, const std::vector<GivenLayer>& layers,
                         const physics::Conditions& conditions);

// The material table, or the materials whose names or formula contain `part`.
output::Table MaterialsTable(std::string_view part);

// The provenance of a stack's materials, one entry per layer.
void DescribeLayers(output::Meta& meta, const std::vector<GivenLayer>& layers, physics::Model model);

// The cut-off omega of REL in eV: a number alone is eV (the interactive program's unit),
// else an energy with its unit ("250eV", "0.25keV"). Throws ravost::Error naming the text.
double ParseOmegaEv(std::string_view text);

// An energy grid "from:to:logN" (N energies evenly spaced in the logarithm) or
// "from:to:step" (from, from + step, ... up to `to`, which is included when the step hits
// it within rounding). Throws ravost::Error naming the text.
std::vector<double> ParseGrid(std::string_view text);

}  // namespace ravost::cli
