// Chemical formulas: compositions, masses and the messages for bad formulas.
#include "ravost/matter/formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ravost/physics/error.h"

namespace ravost::matter {
namespace {

struct Atom {
  int z;
  int massNumber;
  double atoms;
};

struct Case {
  const char* formula;
  std::vector<Atom> expected;  // in order of first appearance
};

TEST(Formula, Compositions) {
  const Case cases[] = {
      {"H2O", {{1, 0, 2}, {8, 0, 1}}},
      {"C", {{6, 0, 1}}},
      {"CH1.5", {{6, 0, 1}, {1, 0, 1.5}}},
      {"Ca(OH)2", {{20, 0, 1}, {8, 0, 2}, {1, 0, 2}}},
      {"(C2H4)", {{6, 0, 2}, {1, 0, 4}}},
      {"(C2H4)3", {{6, 0, 6}, {1, 0, 12}}},
      {"Al2(SO4)3", {{13, 0, 2}, {16, 0, 3}, {8, 0, 12}}},
      {"K4[Fe(CN)6]", {{19, 0, 4}, {26, 0, 1}, {6, 0, 6}, {7, 0, 6}}},
      {"CuSO4\u00b75H2O", {{29, 0, 1}, {16, 0, 1}, {8, 0, 9}, {1, 0, 10}}},
      {"CuSO4.5H2O", {{29, 0, 1}, {16, 0, 1}, {8, 0, 9}, {1, 0, 10}}},
      {"CuSO4*5H2O", {{29, 0, 1}, {16, 0, 1}, {8, 0, 9}, {1, 0, 10}}},
      {"CuSO4\u22c55H2O", {{29, 0, 1}, {16, 0, 1}, {8, 0, 9}, {1, 0, 10}}},  // LaTeX's \cdot
      {"CaSO4\u00b70.5H2O", {{20, 0, 1}, {16, 0, 1}, {8, 0, 4.5}, {1, 0, 1}}},
      {"C1.5H3", {{6, 0, 1.5}, {1, 0, 3}}},
      {"2CaSO4\u00b7H2O", {{20, 0, 2}, {16, 0, 2}, {8, 0, 9}, {1, 0, 2}}},
      {"CD2", {{6, 0, 1}, {1, 2, 2}}},
      {"T2O", {{1, 3, 2}, {8, 0, 1}}},
      {"HD", {{1, 0, 1}, {1, 2, 1}}},
      {"[6]LiF", {{3, 6, 1}, {9, 0, 1}}},
      {"[13]C", {{6, 13, 1}}},
      {"[2]H2O", {{1, 2, 2}, {8, 0, 1}}},
      {"Ta2O5", {{73, 0, 2}, {8, 0, 5}}},  // "Ta" is tantalum, never T and a
      {"Co", {{27, 0, 1}}},
      {"CO", {{6, 0, 1}, {8, 0, 1}}},
      {"CH3CH2OH", {{6, 0, 2}, {1, 0, 6}, {8, 0, 1}}},
      {"Ar0.9(CH4)0.1", {{18, 0, 0.9}, {6, 0, 0.1}, {1, 0, 0.4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const std::vector<FormulaElement> got = ParseFormula(c.formula);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].z, c.expected[i].z);
      EXPECT_EQ(got[i].massNumber, c.expected[i].massNumber);
      EXPECT_NEAR(got[i].atoms, c.expected[i].atoms, 1e-12);
      EXPECT_GT(got[i].atomicMass, 0);
    }
  }
}

// Standard atomic weights (CIAAW 2021) for natural elements, AME2020 atomic masses for
// isotopes.
TEST(Formula, MassesAndMolarMass) {
  const struct {
    const char* formula;
    double molarMass;  // g/mol
  } cases[] = {
      {"H2O", 2 * 1.0080 + 15.999},
      {"C4H10", 4 * 12.011 + 10 * 1.0080},
      {"[6]LiF", 6.015122887 + 18.998403162},  // AME2020 Li-6; F standard weight
      {"[13]C", 13.003354835},
      {"CD2", 12.011 + 2 * 2.014101778},
      {"T", 3.016049281},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_NEAR(MolarMass(ParseFormula(c.formula)), c.molarMass, 1e-8);
  }
}

std::string Message(const char* formula) {
  try {
    ParseFormula(formula);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Formula, ErrorsNameTheTokenAndItsPosition) {
  const struct {
    const char* formula;
    const char* message;
  } cases[] = {
      {"C2Xx4", "unknown element \"Xx\" at position 3 of \"C2Xx4\""},
      {"", "empty formula: expected element symbols such as H2O"},
      {"H2O)", "\")\" without its opening bracket at position 4 of \"H2O)\""},
      {"Ca(OH2", "\"(\" without its closing \")\" at position 3 of \"Ca(OH2\""},
      {"Ca()2", "empty \"()\" at position 3 of \"Ca()2\""},
      {"C0", "count 0 (counts must be above 0) at position 2 of \"C0\""},
      {"Si02", "count 02 begins with 0 (the letter O typed as a zero?) at position 3 of \"Si02\""},
      {"h2o", "\"h\" where an element symbol should begin (symbols begin with a capital letter) "
              "at position 1 of \"h2o\""},
      {"5", "expected an element symbol at position 2 of \"5\""},
      {"H2O.", "nothing after the separator at position 4 of \"H2O.\""},
      {"H2O..H2O", "expected an element symbol at position 5 of \"H2O..H2O\""},
      {"[99]C", "no nuclide C-99 in the AME2020 mass table at position 1 of \"[99]C\""},
      {"[6]", "mass number [6] without an element symbol after it at position 1 of \"[6]\""},
      {"[0]C", "mass number [0] below 1 at position 1 of \"[0]C\""},
      {"[2]D", "a mass number before D, which is already an isotope at position 1 of \"[2]D\""},
      {"H 2O", "a blank at position 2 of \"H 2O\""},
      {"CuSO4\u00b75Xq", "unknown element \"Xq\" at position 8 of \"CuSO4\u00b75Xq\""},
      {"C%", "unexpected \"%\" at position 2 of \"C%\""},
      // A count before a formula of one part: a mass number written the way ions are.
      {"6LiF", "a count before the whole of \"6LiF\" changes nothing (it is LiF); an isotope is "
               "written with its mass number in brackets: \"[6]LiF\""},
      {"2H2O", "a count before the whole of \"2H2O\" changes nothing (it is H2O); an isotope is "
               "written with its mass number in brackets: \"[2]H2O\""},
      {"5H2O", "a count before the whole of \"5H2O\" changes nothing (it is H2O); an isotope is "
               "written with its mass number in brackets, e.g. \"[6]LiF\""},
      {"0.5H2O", "a count before the whole of \"0.5H2O\" changes nothing (it is H2O); an isotope "
                 "is written with its mass number in brackets, e.g. \"[6]LiF\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(Message(c.formula), c.message);
  }
}

// Counts that are finite each but whose molar mass overflows (found by fuzzing).
TEST(Formula, MolarMassMustBeFinite) {
  const std::string huge = "C" + std::string(308, '9');  // about 1e308 atoms of 12 u
  EXPECT_EQ(Message(huge.c_str()).substr(0, 47), "counts out of range (the molar mass overflows) ");
}

// Brackets nested without end (found by fuzzing: the stack overflowed) are refused; the
// deepest nesting allowed still reads.
TEST(Formula, NestingIsBounded) {
  const std::string deep = std::string(100000, '(') + "H" + std::string(100000, ')');
  EXPECT_EQ(Message(deep.c_str()).substr(0, 45), "brackets nested deeper than 32 at position 33");
  const std::string allowed = std::string(32, '(') + "H2O" + std::string(32, ')');
  ASSERT_EQ(ParseFormula(allowed).size(), 2u);
  EXPECT_EQ(ParseFormula(allowed)[0].atoms, 2);
}

}  // namespace
}  // namespace ravost::matter
