// Start-up: the materials question, the start values, the end of the program.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "harness.h"
#include "ravost/shell.h"

namespace ravost::test {
namespace {

struct QuestionCase {
  const char* answer;
  int dialogs;  // material dialogs that run at start
  int count;    // materialCount afterwards
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << "answer " << c.answer; }

class MaterialsQuestion : public ::testing::TestWithParam<QuestionCase> {};

// Each material gets its own single element (Z = its number) so that the order of the
// dialogs shows in the labels. Esc after them must reach the key loop: a dialog still
// waiting would take it as line editing and the run would end for lack of input.
TEST_P(MaterialsQuestion, RunsTheDialogsAndClipsTheCount) {
  const QuestionCase& c = GetParam();
  Session s;
  Script script;
  script.Line(c.answer);
  for (int i = 1; i <= c.dialogs; ++i) script.Then(Define({"1 " + std::to_string(i) + " 2"}));
  script.Esc();
  const Outcome run = s.Start(script);
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(s.state.materialCount, c.count);
  const char* symbols[] = {"", "1-H;Solid", "1-He;Solid", "1-Li;Solid", "1-Be;Solid", "1-B;Solid"};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(s.state.materials[i].label, i <= c.dialogs ? symbols[i] : "") << "material " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, MaterialsQuestion,
                         ::testing::Values(QuestionCase{"3", 3, 3}, QuestionCase{"7", 5, 5},
                                           QuestionCase{"300", 5, 5}, QuestionCase{"0", 0, 0},
                                           QuestionCase{"abc", 0, 0},
                                           QuestionCase{"2 more words", 2, 2},
                                           QuestionCase{"-4", 0, 0},
                                           QuestionCase{"   \n1", 1, 1}));

TEST(StartUp, StartValuesAndTextScreen) {
  Session s(pc::MachineOptions{.noGraphicsAdapter = true});
  const Outcome run = s.Start(Script().Line("2"));
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_EQ(run.status, 0);
  const CalcState& st = s.state;
  EXPECT_EQ(st.ionName, "He-4");
  EXPECT_EQ(st.zIon, 2);
  EXPECT_EQ(st.aIon, 4);
  EXPECT_FLOAT_EQ(st.zIonSquared, 4);
  EXPECT_NEAR(st.zIonTwoThirds, std::pow(2.0, 2.0 / 3.0), 1e-6);
  EXPECT_FLOAT_EQ(st.eInput, 50);
  EXPECT_FLOAT_EQ(st.omega, 250);
  EXPECT_EQ(st.absorber.unitsLabel, "[ mg/cm^2]");
  EXPECT_FALSE(st.absorber.unitsMicrometre);
  EXPECT_EQ(st.menuIndex, 0);
  EXPECT_EQ(st.materialCount, 2);
}

// Without a graphics adapter the program ends at once with status 0, and the text
// screen keeps the answered question and the banner, light grey on black.
TEST(StartUp, NoGraphicsKeepsTheTextScreen) {
  Session s(pc::MachineOptions{.noGraphicsAdapter = true});
  const Outcome run = s.Start(Script().Line("2"));
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_EQ(run.status, 0);
  pc::Machine& m = s.machine();
  EXPECT_EQ(m.Mode(), pc::VideoMode::Text);
  EXPECT_EQ(s.Console(1, 1, 40), "Number of STOPPING materials(up to 5):2 ");
  const std::string banner(kBanner);
  EXPECT_EQ(s.Console(1, 12, 9), std::string(9, ' '));
  EXPECT_EQ(s.Console(10, 12, static_cast<int>(banner.size()) + 1), banner + " ");
  EXPECT_TRUE(banner.ends_with(" RAVOST"));
  EXPECT_EQ(m.TextAt(9, 11).fg, 7);
  EXPECT_EQ(m.TextAt(9, 11).bg, 0);
  // Nothing else on the screen.
  for (int row = 2; row <= 25; ++row) {
    if (row != 12) {
      EXPECT_EQ(s.Console(1, row, 80), std::string(80, ' ')) << "row " << row;
    }
  }
}

TEST(StartUp, EscEndsWithStatusZeroInTextMode) {
  Session s;
  const Outcome run = s.Start(Script().Line("0").Right(3).Esc().Line("ignored"));
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(s.machine().Mode(), pc::VideoMode::Text);
  // The keys after Esc are never read.
  EXPECT_EQ(s.machine().QueuedKeys(), 8u);
}

}  // namespace
}  // namespace ravost::test
