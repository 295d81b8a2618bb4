// The one nuclide notation of the project.
#include "ravost/data/nuclide_name.h"

#include <gtest/gtest.h>

#include <string>

namespace ravost::data {
namespace {

TEST(NuclideName, ReadsEverySpelling) {
  struct Case {
    const char* text;
    int z, a;
  };
  for (const Case& c : {Case{"12C", 6, 12}, {"C-12", 6, 12}, {"C12", 6, 12}, {"c12", 6, 12},
                        {"12-C", 6, 12}, {" 13c ", 6, 13}, {"He-4", 2, 4}, {"3He", 2, 3},
                        {"HE3", 2, 3}, {"p", 1, 1}, {"P", 1, 1}, {"proton", 1, 1},
                        {"d", 1, 2}, {"t", 1, 3}, {"a", 2, 4}, {"Alpha", 2, 4},
                        {"\u03b1", 2, 4}, {"helion", 2, 3}, {"n", 0, 1}, {"neutron", 0, 1},
                        {"1H", 1, 1}, {"294Og", 118, 294}, {"Og-295", 118, 295},
                        {"197au", 79, 197}}) {
    const NuclideParse p = ParseNuclide(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.error;
    EXPECT_EQ(p.z, c.z) << c.text;
    EXPECT_EQ(p.a, c.a) << c.text;
  }
}

TEST(NuclideName, SaysWhyATextIsNoNuclide) {
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case& c : {Case{"", "empty"}, {"   ", "empty"}, {"Xx12", "no element has the symbol \"Xx\""},
                        {"C", "mass number is missing (e.g. 12C)"},
                        {"12", "not a nuclide name"}, {"12C13", "not a nuclide name"},
                        {"C--12", "not a nuclide name"}, {"C-12x", "not a nuclide name"},
                        {"1C", "below the charge number 6 of C"}, {"0H", "below the charge number"},
                        {"C1200", "too large"}, {"12C*", "not a nuclide name"}}) {
    const NuclideParse p = ParseNuclide(c.text);
    EXPECT_FALSE(p) << c.text;
    EXPECT_NE(p.error.find(c.why), std::string::npos) << c.text << ": " << p.error;
  }
}

TEST(NuclideName, WritesMassNumberFirst) {
  EXPECT_EQ(NuclideLabel(6, 13), "13C");
  EXPECT_EQ(NuclideLabel(0, 1), "n");
  EXPECT_EQ(NuclideLabel(1, 1), "1H");
  EXPECT_EQ(ParticleLabel(1, 1), "p");
  EXPECT_EQ(ParticleLabel(2, 4), "a");
  EXPECT_EQ(ParticleLabel(2, 3), "3He");
  for (int z = 1; z <= 118; ++z) {
    const NuclideParse back = ParseNuclide(NuclideLabel(z, 2 * z + 10));
    ASSERT_TRUE(back) << z;
    EXPECT_EQ(back.z, z);
    EXPECT_EQ(back.a, 2 * z + 10);
  }
}

}  // namespace
}  // namespace ravost::data
