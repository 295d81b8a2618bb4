#include <gtest/gtest.h>

#include <cmath>

#include "ravost/physics/element_table.h"
#include "ravost/physics/elements.h"

namespace ravost {
namespace {

using namespace physics;

struct ICase {
  int z;
  bool gaseous;
  double expected;   // eV
  double tolerance;  // eV
};

class MeanExcitationEnergyTest : public ::testing::TestWithParam<ICase> {};

TEST_P(MeanExcitationEnergyTest, GivesTheTableValueOrTheRule) {
  const ICase& c = GetParam();
  EXPECT_NEAR(MeanExcitationEnergy(c.z, c.gaseous), c.expected, c.tolerance)
      << "Z " << c.z << (c.gaseous ? " gaseous" : " solid");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeanExcitationEnergyTest,
    ::testing::Values(ICase{1, true, 19, 0}, ICase{1, false, 17.1f, 0},
                      ICase{26, true, 284, 0}, ICase{26, false, 368.7f, 0},
                      ICase{10, true, 135, 0},
                      // Sodium has no gaseous value: 12 Z + 7.
                      ICase{11, true, 139, 0},
                      // Gaseous krypton: the formula for Z > 12, not the solid value 347.
                      ICase{36, true, 9.76 * 36 + 58.8 * std::pow(36.0, -0.19), 1e-3},
                      ICase{36, false, 347, 0}, ICase{92, false, 808, 0},
                      ICase{92, true, 9.76 * 92 + 58.8 * std::pow(92.0, -0.19), 1e-3},
                      // From 93 on the tables are not consulted, solid or gaseous.
                      ICase{93, false, 9.76 * 93 + 58.8 * std::pow(93.0, -0.19), 1e-3},
                      ICase{100, true, 1000.0, 1.0},
                      ICase{100, false, 976 + 58.8 * std::pow(100.0, -0.19), 1e-3},
                      ICase{150, false, 9.76 * 150 + 58.8 * std::pow(150.0, -0.19), 1e-3},
                      // No element below Z 1: clipped to hydrogen.
                      ICase{0, false, 17.1f, 0}, ICase{-7, true, 19, 0}));

TEST(ElementTable, SolidValuesUpTo92AndSixteenGasValues) {
  for (int z = 1; z <= 92; ++z) EXPECT_GT(ElementTable.SolidI[z], 10.0f) << "Z " << z;
  for (int z = 93; z <= 100; ++z) EXPECT_EQ(ElementTable.SolidI[z], 0.0f) << "Z " << z;
  int gasCount = 0;
  for (int z = 1; z <= 100; ++z) gasCount += ElementTable.GasI[z] > 0 ? 1 : 0;
  EXPECT_EQ(gasCount, 16);
  // Spot checks across the table rows.
  EXPECT_EQ(ElementTable.SolidI[25], 361.1f);
  EXPECT_EQ(ElementTable.SolidI[70], 717.5f);
  EXPECT_EQ(ElementTable.SolidI[86], 733.1f);
  EXPECT_EQ(ElementTable.GasI[76], 726.6f);
  EXPECT_EQ(ElementTable.GasI[43], 416.2f);
}

TEST(ElementSymbol, GivesTwoCharactersPerElement) {
  EXPECT_EQ(ElementSymbol(1), "H ");
  EXPECT_EQ(ElementSymbol(2), "He");
  EXPECT_EQ(ElementSymbol(26), "Fe");
  EXPECT_EQ(ElementSymbol(74), "W ");
  EXPECT_EQ(ElementSymbol(92), "U ");
  EXPECT_EQ(ElementSymbol(103), "Lr");
  EXPECT_EQ(ElementSymbol(104), "El");
  EXPECT_EQ(ElementSymbol(105), "XX");
  for (int z = 1; z <= 105; ++z) EXPECT_EQ(ElementSymbol(z).size(), 2u) << "Z " << z;
}

TEST(ElementSymbol, OutsideTheTableIsTheUnknownElement) {
  for (int z : {0, -1, -32768, 106, 1000, 32767}) EXPECT_EQ(ElementSymbol(z), "XX") << "Z " << z;
}

}  // namespace
}  // namespace ravost
