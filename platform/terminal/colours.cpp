#include "terminal/colours.h"

namespace pc::term {

ColourPlan PlanColours(const TerminalColours& terminal, const std::array<Rgb, 16>& palette) {
  ColourPlan plan;
  if (terminal.direct && terminal.colors >= (1 << 24)) {
    plan.model = ColourModel::Direct;
    for (int i = 0; i < 16; ++i) {
      const Rgb& c = palette[static_cast<std::size_t>(i)];
      plan.colour[static_cast<std::size_t>(i)] = (c.r << 16) | (c.g << 8) | c.b;
    }
    return plan;
  }
  if (terminal.canChange && terminal.canRestore && terminal.colors >= 16) {
    // With 32 slots or more the terminal's own first 16 stay untouched.
    plan.model = ColourModel::Redefined;
    plan.firstSlot = terminal.colors >= 32 ? 16 : 0;
    for (int i = 0; i < 16; ++i) plan.colour[static_cast<std::size_t>(i)] = plan.firstSlot + i;
    return plan;
  }
  if (terminal.colors >= 16) {
    plan.model = ColourModel::Sixteen;
    for (int i = 0; i < 16; ++i) plan.colour[static_cast<std::size_t>(i)] = AnsiColour(i);
    return plan;
  }
  if (terminal.colors >= 8) {
    plan.model = ColourModel::Eight;
    for (int i = 0; i < 16; ++i) plan.colour[static_cast<std::size_t>(i)] = AnsiColour(i) & 7;
    return plan;
  }
  plan.model = ColourModel::Mono;
  return plan;
}

CellStyle StyleFor(const ColourPlan& plan, std::uint8_t fg, std::uint8_t bg, bool highlight) {
  fg &= 15;
  bg &= 15;
  CellStyle style;
  switch (plan.model) {
    case ColourModel::Mono:
      style.bold = fg >= 8;
      style.reverse = (bg != 0) != highlight;  // a coloured background shows inverted
      break;
    case ColourModel::Eight:
      style.fg = plan.colour[fg];
      style.bg = plan.colour[bg];
      style.bold = fg >= 8;  // most 8-colour terminals show bold text bright
      break;
    case ColourModel::Sixteen:
    case ColourModel::Redefined:
    case ColourModel::Direct:
      style.fg = plan.colour[fg];
      style.bg = plan.colour[bg];
      break;
  }
  if (highlight && plan.model != ColourModel::Mono) style.reverse = true;
  return style;
}

}  // namespace pc::term
