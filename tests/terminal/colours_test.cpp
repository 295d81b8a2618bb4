#include "terminal/colours.h"

#include <gtest/gtest.h>

#include "fake_view.h"

namespace {

using pc::term::CellStyle;
using pc::term::ColourModel;
using pc::term::PlanColours;
using pc::term::StyleFor;
using pc::term::TerminalColours;

TEST(Colours, PaletteToAnsiNumbers) {
  // palette: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey, then bright
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::term::AnsiColour(i), ansi[i]) << i;
}

struct PlanCase {
  const char* name;
  TerminalColours terminal;
  ColourModel model;
  // style of white on blue, of yellow on black and of black on light grey
  CellStyle whiteOnBlue, yellow, highlight;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class ColourPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ColourPlans, ChooseTheBestTheTerminalCanShow) {
  const PlanCase& c = GetParam();
  auto plan = PlanColours(c.terminal, termtest::TestPalette());
  EXPECT_EQ(plan.model, c.model) << c.name;
  EXPECT_EQ(StyleFor(plan, 15, 1), c.whiteOnBlue) << c.name;
  EXPECT_EQ(StyleFor(plan, 14, 0), c.yellow) << c.name;
  EXPECT_EQ(StyleFor(plan, 0, 7), c.highlight) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourPlans,
    ::testing::Values(
        PlanCase{"direct colour", {1 << 24, 1 << 16, false, false, true}, ColourModel::Direct,
                 {0xFFFFFF, 0x0000AA}, {0xFFFF55, 0x000000}, {0x000000, 0xAAAAAA}},
        PlanCase{"xterm-256color: slots 16..31 set to the palette", {256, 1 << 16, true, true, false},
                 ColourModel::Redefined, {31, 17}, {30, 16}, {16, 23}},
        PlanCase{"16 redefinable colours", {16, 256, true, true, false}, ColourModel::Redefined,
                 {15, 1}, {14, 0}, {0, 7}},
        PlanCase{"redefinable but not restorable", {256, 1 << 16, true, false, false}, ColourModel::Sixteen,
                 {15, 4}, {11, 0}, {0, 7}},
        PlanCase{"tmux-256color", {256, 1 << 16, false, false, false}, ColourModel::Sixteen,
                 {15, 4}, {11, 0}, {0, 7}},
        PlanCase{"8 colours: bright as bold", {8, 64, false, false, false}, ColourModel::Eight,
                 {7, 4, true}, {3, 0, true}, {0, 7, false}},
        PlanCase{"no colour: bold and reverse", {0, 0, false, false, false}, ColourModel::Mono,
                 {-1, -1, true, true}, {-1, -1, true, false}, {-1, -1, false, true}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::to_string(info.index); });

TEST(Colours, CursesLevels) {
  EXPECT_EQ(pc::term::ToCursesLevel(0), 0);
  EXPECT_EQ(pc::term::ToCursesLevel(0x55), 334);  // 334 * 255 / 1000 = 85.17
  EXPECT_EQ(pc::term::ToCursesLevel(0xAA), 667);
  EXPECT_EQ(pc::term::ToCursesLevel(0xFF), 1000);
}

}  // namespace

namespace {

// A highlight is reverse video on every kind of terminal; without colours, where every
// coloured background is inverted already, it is the one that is not.
TEST(Colours, HighlightsAreReversed) {
  pc::term::ColourPlan mono;
  mono.model = pc::term::ColourModel::Mono;
  EXPECT_TRUE(pc::term::StyleFor(mono, 15, 1).reverse);
  EXPECT_FALSE(pc::term::StyleFor(mono, 15, 5, true).reverse);
  EXPECT_TRUE(pc::term::StyleFor(mono, 15, 0, true).reverse);
  pc::term::ColourPlan sixteen;
  sixteen.model = pc::term::ColourModel::Sixteen;
  for (int i = 0; i < 16; ++i) sixteen.colour[i] = i;
  EXPECT_FALSE(pc::term::StyleFor(sixteen, 15, 1).reverse);
  EXPECT_TRUE(pc::term::StyleFor(sixteen, 15, 5, true).reverse);
}

}  // namespace
