// The spread columns of the stack table.
#include "ravost/cli/spread.h"

#include <optional>
#include <string>

#include "ravost/cli/calc.h"

namespace ravost::cli {

using output::Table;
using output::Value;

namespace {

Value Optional(const std::optional<double>& v) { return v ? Value(*v) : Value(); }

}  // namespace

Table SpreadStackTable(const physics::BeamStack& stack, const std::vector<double>& energies,
                       double sigmaEnergy, double sigmaAngle) {
  Table t = StackTable(stack.stack(), energies);
  for (output::Column c : {output::Column{"sigma_E", "MeV"}, output::Column{"sigma_stop", "mg/cm2"},
                           output::Column{"sigma_theta", "mrad"}, output::Column{"tof", "ns"},
                           output::Column{"tof_sum", "ns"}, output::Column{"beta", ""},
                           output::Column{"gamma", ""}, output::Column{"p", "MeV/c"},
                           output::Column{"Brho", "T m"}})
    t.AddColumn(std::move(c));
  std::size_t row = 0;
  for (double e0 : energies) {
    const physics::BeamTraversal b = stack.Traverse(e0, sigmaEnergy, sigmaAngle);
    std::optional<double> sum = 0.0;
    for (std::size_t i = 0; i < b.layers.size(); ++i, ++row) {
      const physics::LayerSpread& s = b.layers[i];
      const bool stopped = b.mean.layers[i].stopped;
      sum = sum && s.time ? std::optional<double>(*sum + *s.time) : std::nullopt;
      t.At(row, "sigma_E") = stopped ? Value() : Value(s.sigmaEnergy);
      t.At(row, "sigma_stop") = stopped ? Value(s.sigmaStopDepth) : Value();
      t.At(row, "sigma_theta") = stopped ? Value() : Value(1e3 * s.sigmaAngle);
      t.At(row, "tof") = Optional(s.time);
      t.At(row, "tof_sum") = Optional(sum);
      t.At(row, "beta") = s.exit.beta;
      t.At(row, "gamma") = s.exit.gamma;
      t.At(row, "p") = s.exit.momentum;
      t.At(row, "Brho") = s.exit.rigidity;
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
