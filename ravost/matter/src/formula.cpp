// Chemical formulas: a small recursive-descent parser.
//
//   formula := part { separator part }          separator: "·" "•" "∙" "⋅" "*" or "."
//   part    := [count] group { group }          a leading count multiplies the part (5H2O);
//                                               not on a formula of one part ("6LiF")
//   group   := atom [count] | "(" seq ")" [count] | "[" seq "]" [count]
//   atom    := symbol | "[" massnumber "]" symbol | "D" | "T"
//   count   := digits [ "." digits ]
//
// A "." between digits is a decimal point (CH1.5), unless water follows the digits after
// it (CuSO4.5H2O): hydrates are written with "." or, to be sure, with "·".
#include "ravost/matter/formula.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ravost/data/elements.h"
#include "ravost/data/nuclides.h"
#include "ravost/physics/error.h"
#include "text.h"

namespace ravost::matter {

namespace {

using detail::IsDigit;
using detail::IsLower;
using detail::IsUpper;

constexpr int kMaxNesting = 32;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  void Run() {
    if (detail::Trim(text_).empty()) throw Error("empty formula: expected element symbols such as H2O");
    for (char c : text_)
      if (detail::IsSpace(c)) Fail("a blank", text_.find(c));
    Part();
    const bool onePart = pos_ >= text_.size();
    while (pos_ < text_.size()) {
      const std::size_t sep = Separator();
      if (sep == 0) {
        if (text_[pos_] == ')' || text_[pos_] == ']')
          Fail(std::string("\"") + text_[pos_] + "\" without its opening bracket", pos_);
        Unexpected();
      }
      pos_ += sep;
      if (pos_ >= text_.size()) Fail("nothing after the separator", pos_ - sep);
      Part();
    }
    if (onePart && IsDigit(text_[0])) LeadingCount();
  }

  // "6LiF", "13C", "2H2O": a count before a whole formula multiplies every atom and
  // changes nothing, but that is how a mass number is often written; refused, with the
  // bracketed isotope where there is one.
  [[noreturn]] void LeadingCount() const {
    std::size_t digits = 0;
    while (digits < text_.size() && IsDigit(text_[digits])) ++digits;
    const bool whole = digits >= text_.size() || text_[digits] != '.';
    while (digits < text_.size() && (IsDigit(text_[digits]) || text_[digits] == '.')) ++digits;
    const std::string count(text_.substr(0, digits));
    const std::string rest(text_.substr(digits));
    std::string isotope = ", e.g. \"[6]LiF\"";
    if (whole && digits <= 3 && !rest.empty() && IsUpper(rest[0])) {
      const std::size_t n = rest.size() > 1 && IsLower(rest[1]) ? 2 : 1;
      const data::ElementInfo* e = data::ElementBySymbol(rest.substr(0, n));
      // Only a mass number near the element's weight: "[2]H2O" for "2H2O", none for "5H2O".
      const int a = std::stoi(count);
      if (e && data::FindNuclide(e->z, a) &&
          std::abs(a - e->atomicWeight) <= std::max(2.0, 0.1 * e->atomicWeight))
        isotope = ": \"[" + count + "]" + rest + "\"";
    }
    throw Error("a count before the whole of \"" + std::string(text_) + "\" changes nothing (it is " +
                rest + "); an isotope is written with its mass number in brackets" + isotope);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
    throw Error(what + " at position " + std::to_string(detail::CharPosition(text_, at)) +
                " of \"" + std::string(text_) + "\"");
  }

  [[noreturn]] void Unexpected() const {
    std::size_t n = 1;
    while (pos_ + n < text_.size() &&
           (static_cast<unsigned char>(text_[pos_ + n]) & 0xC0) == 0x80)
      ++n;
    Fail("unexpected \"" + std::string(text_.substr(pos_, n)) + "\"", pos_);
  }

  // Length of a separator at pos_, 0 if none.
  std::size_t Separator() const {
    const std::string_view rest = text_.substr(pos_);
    for (std::string_view s : {"\u00b7", "\u2022", "\u2219", "\u22c5", "*", "."})
      if (rest.substr(0, s.size()) == s) return s.size();
    return 0;
  }

  // part := [count] group {group}
  void Part() {
    double multiplier = 1;
    const std::size_t start = pos_;
    if (pos_ < text_.size() && IsDigit(text_[pos_])) multiplier = Count(true);
    const std::size_t from = atoms_.size();
    if (Sequence(1, '\0') == 0) Fail("expected an element symbol", pos_);
    if (multiplier != 1) Scale(from, multiplier, start);
  }

  // Groups until the closing bracket `close` (at the top: until a separator or the end);
  // their atoms go to atoms_, counts are applied by Scale. Returns the number of groups.
  std::size_t Sequence(int depth, char close) {
    std::size_t groups = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == close) break;
      if (c == '(' || (c == '[' && !(pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])))) {
        const char closing = c == '(' ? ')' : ']';
        const std::size_t open = pos_;
        // Real formulas nest a few levels; a limit keeps any text from exhausting the stack.
        if (depth > kMaxNesting) Fail("brackets nested deeper than " + std::to_string(kMaxNesting), open);
        ++pos_;
        const std::size_t from = atoms_.size();
        const std::size_t inner = Sequence(depth + 1, closing);
        if (pos_ >= text_.size())
          Fail(std::string("\"") + c + "\" without its closing \"" + closing + "\"", open);
        if (inner == 0) Fail(std::string("empty \"") + c + closing + "\"", open);
        ++pos_;
        const std::size_t countAt = pos_;
        if (pos_ < text_.size() && IsDigit(text_[pos_])) Scale(from, Count(), countAt);
        ++groups;
        continue;
      }
      if (c == '[' || IsUpper(c)) {
        Atom();
        ++groups;
        continue;
      }
      if (depth == 1 && Separator() > 0) break;
      if (IsDigit(c)) Fail("a count without an element before it", pos_);
      if (IsLower(c))
        Fail("\"" + std::string(1, c) + "\" where an element symbol should begin (symbols begin "
             "with a capital letter)", pos_);
      if (c == ')' || c == ']')
        Fail(std::string("\"") + c + "\" without its opening bracket", pos_);
      Unexpected();
    }
    return groups;
  }

  // atom [count]
  void Atom() {
    const std::size_t start = pos_;
    int massNumber = 0;
    bool isotope = false;
    if (text_[pos_] == '[') {
      isotope = true;
      ++pos_;
      const std::size_t digits = pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != ']')
        Fail("\"[\" without its closing \"]\" after a mass number", start);
      const std::string number(text_.substr(digits, pos_ - digits));
      ++pos_;
      massNumber = number.size() > 3 ? 1000 : std::stoi(number);
      if (pos_ >= text_.size() || !IsUpper(text_[pos_]))
        Fail("mass number [" + number + "] without an element symbol after it", start);
      if (massNumber < 1) Fail("mass number [" + number + "] below 1", start);
    }
    const std::size_t symbolAt = pos_;
    std::size_t n = 1;
    if (pos_ + 1 < text_.size() && IsLower(text_[pos_ + 1])) n = 2;
    const std::string symbol(text_.substr(pos_, n));
    pos_ += n;
    int z = 0;
    if (symbol == "D" || symbol == "T") {
      if (isotope)
        Fail("a mass number before " + symbol + ", which is already an isotope", start);
      z = 1;
      massNumber = symbol == "D" ? 2 : 3;
    } else {
      const data::ElementInfo* e = data::ElementBySymbol(symbol);
      if (!e) Fail("unknown element \"" + symbol + "\"", symbolAt);
      z = e->z;
    }
    FormulaElement el{z, massNumber, 1, 0};
    if (massNumber == 0) {
      el.atomicMass = data::Element(z)->atomicWeight;
    } else {
      const data::NuclideMass* nuclide = data::FindNuclide(z, massNumber);
      if (!nuclide)
        Fail("no nuclide " + std::string(data::Element(z)->symbol) + "-" +
                 std::to_string(massNumber) + " in the AME2020 mass table",
             start);
      el.atomicMass = nuclide->atomicMassU;
    }
    atoms_.push_back({el, start});
    const std::size_t countAt = pos_;
    if (pos_ < text_.size() && IsDigit(text_[pos_])) Scale(atoms_.size() - 1, Count(), countAt);
  }

  // digits [. digits], positive. A part's leading count is always decimal ("0.5H2O").
  double Count(bool leading = false) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    // "Si02", "C02": the letter O typed as a zero; no count is written with a leading 0.
    if (pos_ > start + 1 && text_[start] == '0')
      Fail("count " + std::string(text_.substr(start, pos_ - start)) +
               " begins with 0 (the letter O typed as a zero?)", start);
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      std::size_t end = pos_ + 1;
      while (end < text_.size() && IsDigit(text_[end])) ++end;
      const std::string_view after = text_.substr(end);
      const bool water = !leading && (after.substr(0, 3) == "H2O" ||
                                      after.substr(0, 3) == "D2O" || after.substr(0, 3) == "T2O");
      if (!water) pos_ = end;
    }
    double value = 0;
    if (!detail::ToNumber(text_.substr(start, pos_ - start), value))
      Fail("count " + std::string(text_.substr(start, pos_ - start)) + " out of range", start);
    if (!(value > 0)) Fail("count " + std::string(text_.substr(start, pos_ - start)) +
                           " (counts must be above 0)", start);
    return value;
  }

  void Scale(std::size_t from, double factor, std::size_t at) {
    for (std::size_t i = from; i < atoms_.size(); ++i) {
      atoms_[i].element.atoms *= factor;
      if (!std::isfinite(atoms_[i].element.atoms)) Fail("counts out of range", at);
    }
  }

 public:
  std::vector<FormulaElement> Collect() {
    Run();
    std::vector<FormulaElement> result;
    for (const auto& [el, at] : atoms_) {
      bool merged = false;
      for (FormulaElement& r : result)
        if (r.z == el.z && r.massNumber == el.massNumber) {
          r.atoms += el.atoms;
          merged = true;
          if (!std::isfinite(r.atoms)) Fail("counts out of range", at);
        }
      if (!merged) result.push_back(el);
    }
    // The mass of a formula unit must exist too: counts finite each can still overflow it.
    double mass = 0;
    for (const FormulaElement& r : result) mass += r.atoms * r.atomicMass;
    if (!std::isfinite(mass)) Fail("counts out of range (the molar mass overflows)", 0);
    return result;
  }

 private:
  struct Placed {
    FormulaElement element;
    std::size_t at;
  };
  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Placed> atoms_;
};

}  // namespace

std::vector<FormulaElement> ParseFormula(std::string_view formula) {
  return Parser(formula).Collect();
}

double MolarMass(const std::vector<FormulaElement>& elements) {
  double m = 0;
  for (const FormulaElement& e : elements) m += e.atoms * e.atomicMass;
  return m;
}

}  // namespace ravost::matter
