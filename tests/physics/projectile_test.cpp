#include <gtest/gtest.h>

#include <cmath>

#include "ravost/calc_state.h"

namespace ravost {
namespace {

struct NameCase {
  int z;
  int a;
  const char* name;
};

class UpdateProjectileTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UpdateProjectileTest, NamesTheIonAndDerivesItsCharge) {
  const NameCase& c = GetParam();
  CalcState state;
  state.zIon = static_cast<std::int16_t>(c.z);
  state.aIon = static_cast<std::int16_t>(c.a);
  UpdateProjectile(state);
  EXPECT_EQ(state.ionName, c.name);
  EXPECT_EQ(state.zIonSquared, static_cast<float>(c.z * c.z));
  EXPECT_FLOAT_EQ(state.zIonTwoThirds, static_cast<float>(std::cbrt(double(c.z) * c.z)));
}

INSTANTIATE_TEST_SUITE_P(Names, UpdateProjectileTest,
                         ::testing::Values(NameCase{2, 4, "He-4"}, NameCase{1, 1, "H-1"},
                                           NameCase{6, 12, "C-12"}, NameCase{92, 238, "U-238"},
                                           // Only three characters of the mass number.
                                           NameCase{8, 1000, "O-100"},
                                           NameCase{104, 260, "El-260"},
                                           NameCase{105, 300, "XX-300"},
                                           NameCase{200, 500, "XX-500"}));

TEST(UpdateProjectile, ExactPowersForSmallCharges) {
  CalcState state;
  state.zIon = 1;
  UpdateProjectile(state);
  EXPECT_EQ(state.zIonTwoThirds, 1.0f);
  state.zIon = 8;
  UpdateProjectile(state);
  EXPECT_EQ(state.zIonTwoThirds, 4.0f);
  EXPECT_EQ(state.zIonSquared, 64.0f);
}

TEST(UpdateProjectile, StartValuesAreThoseOfHelium4) {
  CalcState fresh;
  CalcState updated;
  UpdateProjectile(updated);
  EXPECT_EQ(fresh.ionName, "He-4");
  EXPECT_EQ(updated.ionName, fresh.ionName);
  EXPECT_EQ(updated.zIonSquared, fresh.zIonSquared);
  EXPECT_EQ(updated.zIonTwoThirds, fresh.zIonTwoThirds);
}

TEST(UpdateProjectile, StartsFromTheEmptyLabel) {
  CalcState state;
  state.ionName = "something long left over";
  UpdateProjectile(state);
  EXPECT_EQ(state.ionName, "He-4");
}

TEST(RemoveBlanks, RemovesEveryBlankAndKeepsTheRest) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"   ", ""}, Case{"", ""}, Case{"He-4", "He-4"},
                        Case{"H -  1", "H-1"}, Case{" 2-H ; 1-O ", "2-H;1-O"},
                        Case{"a\tb", "a\tb"}}) {
    std::string text = c.in;
    RemoveBlanks(text);
    EXPECT_EQ(text, c.out) << "from \"" << c.in << "\"";
  }
}

}  // namespace
}  // namespace ravost
