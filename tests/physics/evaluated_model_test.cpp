// The evaluated stopping model through the library's calculator: its stated range of
// energies, ranges and inverse answers consistent with its stopping power, REL, Bragg
// additivity for materials without a table. Its accuracy against the tables is held by
// the validation tests (tests/validation).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ravost/data/stopping.h"
#include "ravost/physics.h"
#include "ravost/physics/detail/evaluated.h"

namespace ravost::physics {
namespace {

const Conditions kEvaluated(250.0, Model::Evaluated);

Material Water() {
  return Material(MaterialSpec{.name = "water",
                               .components = {{1, 1.008, 2}, {8, 15.999, 1}},
                               .phase = Phase::Liquid,
                               .density = 1.0,
                               .referenceId = 276,
                               .referenceMeanExcitation = 78.0});
}

Material Gold() {
  return Material(MaterialSpec{.name = "Au", .components = {{79, 196.97, 1}}, .density = 19.32,
                               .referenceId = 79, .referenceMeanExcitation = 790.0});
}

// Caesium iodide has an ASTAR table only.
Material CaesiumIodide() {
  return Material(MaterialSpec{.name = "CsI", .components = {{55, 132.905, 1}, {53, 126.904, 1}},
                               .density = 4.51, .referenceId = 141,
                               .referenceMeanExcitation = 553.1});
}

// The materials of the reference table: with their NIST/ICRU number and NIST mean
// excitation energy as the material table gives them, or (formulas) by composition alone.
Material ReferenceMaterial(const std::string& name) {
  auto element = [&](int z, double a, double density, double iEv) {
    return Material(MaterialSpec{.name = name, .components = {{z, a, 1}}, .density = density,
                                 .referenceId = z, .referenceMeanExcitation = iEv});
  };
  if (name == "water") return Water();
  if (name == "Au") return Gold();
  if (name == "Si") return element(14, 28.085, 2.33, 173);
  if (name == "Pb") return element(82, 207.2, 11.35, 823);
  if (name == "C") return element(6, 12.011, 2.0, 81);
  if (name == "air")
    return Material(MaterialSpec{.name = name,
                                 .components = {{6, 12.011, 0.000124}, {7, 14.007, 0.755267},
                                                {8, 15.999, 0.231781}, {18, 39.948, 0.012827}},
                                 .basis = Basis::MassFraction, .phase = Phase::Gas,
                                 .density = 0.00120479, .referenceId = 104,
                                 .referenceMeanExcitation = 85.7});
  const std::vector<Component> mylar{{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}};
  if (name == "mylar")
    return Material(MaterialSpec{.name = name, .components = mylar, .density = 1.4,
                                 .referenceId = 222, .referenceMeanExcitation = 78.7});
  if (name == "C10H8O4")
    return Material(MaterialSpec{.name = name, .components = mylar, .meanExcitation = 78.7});
  if (name == "H2O")  // PSTAR's water has I = 75 eV
    return Material(MaterialSpec{.name = name, .components = {{1, 1.008, 2}, {8, 15.999, 1}},
                                 .phase = Phase::Liquid, .meanExcitation = 75.0});
  throw Error("no reference material " + name);
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(EvaluatedModel, ServesItsStatedEnergiesAndRefusesOthers) {
  struct Case {
    Ion ion;
    Material material;
    double lo, hi;  // MeV/u
  };
  const Case cases[] = {
      {Ion(1, 1), Water(), 0.001, 10000},      // PSTAR
      {Ion(6, 12), Water(), 0.025, 1000},      // ICRU 73 revised
      {Ion(2, 4), CaesiumIodide(), 0.00025, 250},  // ASTAR, nothing to go on above
      {Ion(92, 238), Gold(), 2.5, 1000},       // argon scaled with the HBG charges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ion.name() + " in " + c.material.name());
    const Calculator calc(c.ion, c.material, kEvaluated);
    EXPECT_DOUBLE_EQ(calc.minEnergyPerNucleon(), c.lo);
    EXPECT_DOUBLE_EQ(calc.maxEnergyPerNucleon(), c.hi);
    EXPECT_GT(calc.At(c.lo).stopping, 0);
    EXPECT_GT(calc.At(c.hi).stopping, 0);
    EXPECT_NE(MessageOf([&] { calc.At(c.lo * 0.99); }).find("below the evaluated model's limit"),
              std::string::npos);
    EXPECT_NE(MessageOf([&] { calc.At(c.hi * 1.01); }).find("above the evaluated model's limit"),
              std::string::npos);
    const StoppingValues rest = calc.At(0);
    EXPECT_EQ(rest.range, 0);
    EXPECT_EQ(rest.stopping, 0);
  }
  const Material einsteinium(MaterialSpec{.components = {{99, 252, 1}}});
  EXPECT_NE(MessageOf([&] { Calculator(Ion(1, 1), einsteinium, kEvaluated); }).find("Z = 99"),
            std::string::npos);
  // Uranium leaves 5 um of gold below the lowest energy of its model: the next layer
  // refuses it, and the message says which layer and with what energy.
  const Layer stack[] = {{Gold(), 5 * 1.932}, {Water(), 100}};
  const std::string message =
      MessageOf([&] { Traverse(Ion(92, 238), stack, 1000.0, kEvaluated); });
  EXPECT_NE(message.find("layer 2 (water), entered with"), std::string::npos) << message;
  EXPECT_NE(message.find("below the evaluated model's limit"), std::string::npos) << message;
}

TEST(EvaluatedModel, RangesResidualEnergiesAndInversesAgreeWithTheStoppingPower) {
  for (const auto& [ion, material] : {std::pair{Ion(1, 1), Water()}, {Ion(2, 4), Gold()},
                                      {Ion(18, 40), CaesiumIodide()}, {Ion(92, 238), Water()}}) {
    SCOPED_TRACE(ion.name() + " in " + material.name());
    const Calculator calc(ion, material, kEvaluated);
    const double a = ion.a();
    double last = 0;
    for (double e = 6; e <= 250; e *= 1.7) {
      const StoppingValues v = calc.At(e);
      EXPECT_GT(v.range, last);
      last = v.range;
      // dR/dE = 1/S, E the total energy.
      const double h = 1e-4 * e;
      const double slope = (calc.Range(e + h) - calc.Range(e - h)) / (2 * h * a);
      EXPECT_NEAR(slope * v.stopping, 1.0, 1e-5) << e;
      // Through a layer of R(E) - R(E/2) the ion keeps E/2; the range of E is R(E).
      const double behind = calc.EnergyBehind(a * e, v.range - calc.Range(e / 2));
      EXPECT_NEAR(behind / (a * e / 2), 1.0, 1e-6) << e;
      EXPECT_NEAR(calc.EnergyForRange(v.range) / (a * e), 1.0, 1e-6) << e;
    }
  }
}

TEST(EvaluatedModel, RelIsTheRestrictedLossReconciledWithTheElectronicStopping) {
  const Ion proton(1, 1);
  const Material water = Water();
  const auto curves = detail::MakeEvaluatedCurves(proton, water, kEvaluated);
  for (double e : {1.0, 10.0, 100.0}) {
    SCOPED_TRACE(e);
    const double electronic = detail::EvaluatedElectronic(*curves, e);
    const double rel250 = Calculator(proton, water, kEvaluated).At(e).rel;
    const double rel1000 = Calculator(proton, water, Conditions(1000, Model::Evaluated)).At(e).rel;
    EXPECT_GT(rel250, 0);
    EXPECT_LT(rel250, rel1000);
    EXPECT_LT(rel1000, electronic);
    // omega above the largest energy transfer: all of the electronic loss.
    EXPECT_DOUBLE_EQ(Calculator(proton, water, Conditions(1e9, Model::Evaluated)).At(e).rel,
                     electronic);
    // The same Bethe form as the range-fit model's, with the NIST I-value of water (78 eV
    // against the fit's 73.3 eV): within a few per cent.
    EXPECT_NEAR(rel250 / Calculator(proton, water).At(e).rel, 1.0, 0.03);
  }
  // Slow heavy ions in gold lose little to fast delta electrons: REL is never negative.
  EXPECT_GE(Calculator(Ion(92, 238), Gold(), kEvaluated).At(2.5).rel, 0);
}

TEST(EvaluatedModel, AMaterialWithoutATableIsTheBraggSumWithItsMeanExcitationEnergy) {
  // CH2 as the user gives it, without the material number of polyethylene.
  MaterialSpec ch2{.name = "CH2", .components = {{6, 12.011, 1}, {1, 1.008, 2}}};
  const Material plain(ch2);
  ch2.meanExcitation = 57.4;  // eV, the NIST value of polyethylene
  const Material withI(ch2);
  const data::StoppingTable& pe = *data::FindStoppingTable(data::StoppingSet::Pstar, 221, 1);
  for (std::size_t i = 0; i < pe.energies.size(); ++i) {
    const double e = pe.energies[i];
    // Above ~200 MeV the density effect of condensed polyethylene, which the sum over
    // gaseous hydrogen and carbon lacks, takes it beyond 0.3 %.
    if (e < 5 || e > 200) continue;
    const double bragg = 1e3 * detail::EvaluatedElectronic(
                                   *detail::MakeEvaluatedCurves(Ion(1, 1), plain, kEvaluated), e);
    const double corrected = 1e3 * detail::EvaluatedElectronic(
                                       *detail::MakeEvaluatedCurves(Ion(1, 1), withI, kEvaluated), e);
    // PSTAR polyethylene (I = 57.4 eV); the elements' I-values give Bragg's rule 54.7 eV.
    EXPECT_NEAR(corrected / pe.electronic[i], 1.0, 0.003) << e;
    EXPECT_GT(bragg, corrected) << e;
  }
  EXPECT_NE(detail::EvaluatedDescription(*detail::MakeEvaluatedCurves(Ion(1, 1), withI, kEvaluated))
                .find("Bragg"),
            std::string::npos);
}

// An I-value the user gives moves a tabulated material's stopping as the Bethe formula
// does, from the I-value the table was made with (PSTAR water: 75 eV, not the 78 eV of
// the material table), and not at all where the Bethe formula does not hold.
TEST(EvaluatedModel, AGivenMeanExcitationEnergyMovesATablesStoppingAsBethesFormula) {
  auto withI = [](MaterialSpec spec, double iEv) {
    spec.meanExcitation = iEv;
    return Material(spec);
  };
  const MaterialSpec water = Water().spec();
  const MaterialSpec silicon = ReferenceMaterial("Si").spec();
  const data::StoppingTable& pstarWater = *data::FindStoppingTable(data::StoppingSet::Pstar, 276, 1);
  const Material water75 = withI(water, 75.0), si190 = withI(silicon, 190.0);
  for (std::size_t i = 0; i < pstarWater.energies.size(); ++i) {
    const double e = pstarWater.energies[i];
    if (e < 0.01 || e > 1000) continue;
    // The table's own I-value: the table itself.
    EXPECT_NEAR(1e3 * detail::EvaluatedElectronic(
                          *detail::MakeEvaluatedCurves(Ion(1, 1), water75, kEvaluated), e) /
                    pstarWater.electronic[i],
                1.0, 1e-9)
        << e;
  }
  const double eta2 = [] {
    const double gamma = 1.0 + 100.0 / 931.494;
    return gamma * gamma - 1.0;
  }();
  const double beta2 = eta2 / (1.0 + eta2);
  for (const double e : {0.01, 100.0}) {
    const Ion carbon(6, 12);
    const double given = detail::EvaluatedElectronic(
        *detail::MakeEvaluatedCurves(carbon, si190, kEvaluated), e);
    const double table = detail::EvaluatedElectronic(
        *detail::MakeEvaluatedCurves(carbon, Material(silicon), kEvaluated), e);
    if (e < 0.1) {
      EXPECT_EQ(given, table);  // far below the Bethe regime
    } else {
      const double l = std::log(2 * 0.51099895e6 * eta2 / 173.0) - beta2;
      EXPECT_NEAR(given / table, 1.0 + std::log(173.0 / 190.0) / l, 1e-4);
    }
  }
  EXPECT_NE(detail::EvaluatedDescription(*detail::MakeEvaluatedCurves(Ion(6, 12), si190, kEvaluated))
                .find("190 eV"),
            std::string::npos);
}

// Reference values, one table. Sources of the expected numbers (all in
// data/reference/stopping, see SOURCES.md there):
//   PSTAR   NIST PSTAR (ICRU Report 49): electronic S and CSDA range of protons
//   ASTAR   NIST ASTAR (ICRU Report 49): electronic S of alphas
//   ICRU73  ICRU Report 73 (2005); "ICRU73r" its revised water and air tables (2009)
// Where the model has the ion's table for the material it gives the table's value itself;
// its ranges, integrated from the same curve with the ZBL nuclear stopping, agree with
// PSTAR's CSDA ranges to 0.02-0.12 %. A material given by its composition alone (no table
// number) is Bragg's sum over the elements with the mean excitation energy given, within
// 0.001-0.07 % of the compound's table at 10-100 MeV/u (polyethylene: the test above).
// The tolerances are those figures rounded up: an error of the mean-excitation correction
// (left out, Mylar is 0.4-0.6 % off at 10-100 MeV/u) fails.
TEST(EvaluatedModel, ReferenceValues) {
  enum Quantity { Electronic, Range };
  struct Row {
    int z, a;
    const char* material;
    double energy;  // MeV/u
    Quantity quantity;
    double expected;   // MeV cm^2/g, or g/cm^2 for a range
    double tolerance;  // relative
    const char* source;
  };
  const Row rows[] = {
      // The tables themselves.
      {1, 1, "water", 1, Electronic, 260.6, 1e-9, "PSTAR water"},
      {1, 1, "Au", 10, Electronic, 17.98, 1e-9, "PSTAR gold"},
      {1, 1, "Si", 100, Electronic, 5.836, 1e-9, "PSTAR silicon"},
      {2, 4, "Au", 1, Electronic, 258.427, 1e-9, "ASTAR gold"},
      {2, 4, "water", 10, Electronic, 181.493, 1e-9, "ASTAR water"},
      {3, 7, "C", 2, Electronic, 1246.0, 1e-9, "ICRU73 amorphous carbon"},
      {6, 12, "water", 10, Electronic, 1630.2, 1e-9, "ICRU73r water"},
      {7, 14, "air", 100, Electronic, 316.6, 1e-9, "ICRU73r dry air"},
      {8, 16, "Au", 1, Electronic, 2466.0, 1e-9, "ICRU73 gold"},
      {10, 20, "mylar", 0.5, Electronic, 14480.0, 1e-9, "ICRU73 Mylar"},
      {18, 40, "Si", 100, Electronic, 1899.0, 1e-9, "ICRU73 silicon"},
      // Ranges against the CSDA ranges.
      {1, 1, "water", 1, Range, 2.458e-3, 2e-3, "PSTAR water"},
      {1, 1, "water", 100, Range, 7.718, 1e-3, "PSTAR water"},
      {1, 1, "Au", 10, Range, 3.501e-1, 1e-3, "PSTAR gold"},
      {1, 1, "air", 10, Range, 1.408e-1, 1e-3, "PSTAR dry air"},
      {1, 1, "Pb", 100, Range, 1.652e1, 1e-3, "PSTAR lead"},
      // Compositions without a table number: Bragg additivity.
      {1, 1, "H2O", 10, Electronic, 45.64, 2e-3, "PSTAR water"},
      {2, 4, "C10H8O4", 10, Electronic, 168.787, 2e-3, "ASTAR Mylar"},
      {2, 4, "C10H8O4", 100, Electronic, 27.0166, 2e-3, "ASTAR Mylar"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.material) + ", Z " + std::to_string(row.z) + " at " +
                 std::to_string(row.energy) + " MeV/u (" + row.source + ")");
    const Material m = ReferenceMaterial(row.material);
    const Ion ion(row.z, row.a);
    const double got =
        row.quantity == Electronic
            ? 1e3 * detail::EvaluatedElectronic(*detail::MakeEvaluatedCurves(ion, m, kEvaluated),
                                                row.energy)
            : 1e-3 * Calculator(ion, m, kEvaluated).Range(row.energy);
    EXPECT_NEAR(got / row.expected, 1.0, row.tolerance) << got;
  }
}

}  // namespace
}  // namespace ravost::physics
