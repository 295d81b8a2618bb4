// The spread columns of the stack table.
#include "ravost/cli/spread.h"

#include <memory>
#include <optional>
#include <string>


namespace ravost::cli {

using output::Table;
using output::Value;

namespace {

Value Optional(const std::optional<double>& v) { return v ? Value(*v) : Value(); }

}  // namespace

Table SpreadStackTable(const physics::BeamStack& stack, const std::vector<double>& energies,
                       double sigmaEnergy, double sigmaAngle) {
  // The stack table's columns (calc.h) and the spread's, made once: a batch makes one
  // table a case.
  static const Table::Columns kColumns(std::vector<output::Column>{
      {"E0", "MeV"}, {"layer", ""}, {"material", ""}, {"thickness", "mg/cm2"}, {"entry", "MeV"},
      {"loss", "MeV"}, {"exit", "MeV"}, {"stopped", ""}, {"stop_depth", "mg/cm2"},
      {"sigma_E", "MeV"}, {"sigma_stop", "mg/cm2"}, {"sigma_theta", "mrad"}, {"tof", "ns"},
      {"tof_sum", "ns"}, {"beta", ""}, {"gamma", ""}, {"p", "MeV/c"}, {"Brho", "T m"}});
  const physics::PreparedStack& mean = stack.stack();
  Table t(kColumns);
  t.Reserve(energies.size() * mean.size());
  for (double e0 : energies) {
    // One traverse gives the mean values and the spread around them.
    const physics::BeamTraversal b = stack.Traverse(e0, sigmaEnergy, sigmaAngle);
    std::optional<double> sum = 0.0;
    for (std::size_t i = 0; i < b.layers.size(); ++i) {
      const physics::LayerPassage& p = b.mean.layers[i];
      const physics::LayerSpread& s = b.layers[i];
      sum = sum && s.time ? std::optional<double>(*sum + *s.time) : std::nullopt;
      t.Add({e0, static_cast<std::int64_t>(i + 1), mean.calculator(i).material().name(), mean.thickness(i),
             p.entryEnergy, p.loss, p.exitEnergy, p.stopped, p.stopped ? Value(p.stopDepth) : Value(),
             p.stopped ? Value() : Value(s.sigmaEnergy), p.stopped ? Value(s.sigmaStopDepth) : Value(),
             p.stopped ? Value() : Value(1e3 * s.sigmaAngle), Optional(s.time), Optional(sum), s.exit.beta,
             s.exit.gamma, s.exit.momentum, s.exit.rigidity});
    }
  }
  return t;
}

void DescribeSpread(output::Meta& meta, const physics::Ion& ion, const SpreadRequest& request,
                    const std::vector<double>& energies) {
  const physics::SpreadOptions& o = request.options;
  meta.Add("spread",
           std::string("sigma_E, sigma_stop, sigma_theta, tof, beta, gamma, p, Brho are an addition to the "
                       "stopping model (docs/straggling.md)"));
  meta.Add("straggling", std::string(o.theory == physics::StragglingTheory::Bohr ? "Bohr, relativistic"
                                                                                 : "Lindhard-Sorensen"));
  meta.Add("scattering", std::string("Highland (Lynch-Dahl)"));
  meta.Add("charge", static_cast<std::int64_t>(o.charge.value_or(ion.z())));
  if (request.sigmaEnergy > 0) meta.Add("sigma_E0 [MeV]", request.sigmaEnergy);
  if (request.sigmaAngle > 0) meta.Add("sigma_theta0 [mrad]", 1e3 * request.sigmaAngle);
  if (energies.size() == 1) {
    const physics::BeamState in = physics::Beam(ion, energies[0], o.charge);
    meta.Add("beta0", in.beta);
    meta.Add("Brho0 [T m]", in.rigidity);
  }
}

}  // namespace ravost::cli
