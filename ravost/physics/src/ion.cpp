// Ions by charge and mass number or by name.
#include "ravost/physics/ion.h"

#include <cctype>
#include <string>

#include "ravost/data/elements.h"
#include "ravost/data/nuclides.h"
#include "ravost/physics/error.h"

namespace ravost::physics {

Ion::Ion(int z, int a) : z_(z), a_(a) {
  if (z < 1 || z > kMaxZ)
    throw Error("ion charge number Z = " + std::to_string(z) + " is outside 1.." +
                std::to_string(kMaxZ));
  if (a < z || a > kMaxMassNumber)
    throw Error("ion mass number A = " + std::to_string(a) + " is outside " +
                std::to_string(z) + ".." + std::to_string(kMaxMassNumber) + " for Z = " +
                std::to_string(z));
  const data::NuclideMass* nuclide = data::FindNuclide(z, a);
  massU_ = nuclide ? nuclide->atomicMassU : static_cast<double>(a);
  fit_ = detail::MakeIonConstants(z, a, detail::IonZSquared(z), detail::IonZTwoThirds(z));
}

std::string Ion::name() const {
  const data::ElementInfo* element = data::Element(z_);
  return std::string(element->symbol) + "-" + std::to_string(a_);
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool AllLetters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

[[noreturn]] void BadNotation(std::string_view text, const std::string& why) {
  throw Error("cannot read the ion \"" + std::string(text) + "\": " + why +
              " (use e.g. 12C, C-12, p, d, t or alpha)");
}

}  // namespace

Ion Ion::Parse(std::string_view notation) {
  std::string_view text = notation;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  const std::string lower = Lower(text);
  struct Light {
    const char* name;
    int z, a;
  };
  static constexpr Light kLight[] = {{"p", 1, 1},       {"proton", 1, 1}, {"d", 1, 2},
                                     {"deuteron", 1, 2}, {"t", 1, 3},      {"triton", 1, 3},
                                     {"a", 2, 4},       {"alpha", 2, 4}};
  for (const Light& l : kLight)
    if (lower == l.name) return Ion(l.z, l.a);
  if (lower == "n" || lower == "neutron")
    BadNotation(notation, "a neutron has no charge and is not slowed down by ionisation");

  // Split into a run of letters and a run of digits, in either order, with an optional
  // '-' between them.
  std::string_view letters, digits;
  std::size_t i = 0;
  auto run = [&](auto pred) {
    const std::size_t start = i;
    while (i < text.size() && pred(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(start, i - start);
  };
  auto isAlpha = [](unsigned char c) { return std::isalpha(c) != 0; };
  auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    digits = run(isDigit);
    if (i < text.size() && text[i] == '-') ++i;
    letters = run(isAlpha);
  } else {
    letters = run(isAlpha);
    if (i < text.size() && text[i] == '-') ++i;
    digits = run(isDigit);
  }
  if (text.empty()) BadNotation(notation, "the text is empty");
  if (i != text.size() || !AllLetters(letters)) BadNotation(notation, "not a nuclide name");
  const data::ElementInfo* element = data::ElementBySymbolNoCase(letters);
  if (!element) BadNotation(notation, "no element has the symbol \"" + std::string(letters) + "\"");
  if (digits.empty())
    BadNotation(notation, "the mass number is missing (e.g. " +
                              std::to_string(static_cast<int>(element->atomicWeight + 0.5)) +
                              std::string(element->symbol) + ")");
  if (!AllDigits(digits)) BadNotation(notation, "the mass number is not a whole number");
  return Ion(element->z, std::stoi(std::string(digits)));
}

}  // namespace ravost::physics
