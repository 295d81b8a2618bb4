// Reading and writing nuclide names.
#include "ravost/data/nuclide_name.h"

#include <cctype>

#include "ravost/data/elements.h"

namespace ravost::data {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

NuclideParse Fail(std::string why) {
  NuclideParse p;
  p.error = std::move(why);
  return p;
}

}  // namespace

NuclideParse ParseNuclide(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (text.empty()) return Fail("the text is empty");

  struct Light {
    const char* name;
    int z, a;
  };
  static constexpr Light kLight[] = {
      {"n", 0, 1}, {"neutron", 0, 1}, {"p", 1, 1},      {"proton", 1, 1}, {"d", 1, 2},
      {"deuteron", 1, 2}, {"t", 1, 3}, {"triton", 1, 3}, {"helion", 2, 3}, {"a", 2, 4},
      {"alpha", 2, 4}, {"\u03b1", 2, 4}};
  const std::string lower = Lower(text);
  for (const Light& l : kLight)
    if (lower == l.name) return {l.z, l.a, {}};

  // A run of letters and a run of digits, in either order, with an optional '-' between.
  std::size_t i = 0;
  auto run = [&](bool (*pred)(char)) {
    const std::size_t start = i;
    while (i < text.size() && pred(text[i])) ++i;
    return text.substr(start, i - start);
  };
  std::string_view letters, digits;
  if (IsDigit(text[0])) {
    digits = run(IsDigit);
    if (i < text.size() && text[i] == '-') ++i;
    letters = run(IsLetter);
  } else {
    letters = run(IsLetter);
    if (i < text.size() && text[i] == '-') ++i;
    digits = run(IsDigit);
  }
  if (i != text.size() || letters.empty()) return Fail("not a nuclide name");
  const ElementInfo* element = ElementBySymbolNoCase(letters);
  if (!element) return Fail("no element has the symbol \"" + std::string(letters) + "\"");
  if (digits.empty())
    return Fail("the mass number is missing (e.g. " +
                std::to_string(static_cast<int>(element->atomicWeight + 0.5)) +
                std::string(element->symbol) + ")");
  if (digits.size() > 3) return Fail("the mass number " + std::string(digits) + " is too large");
  const int a = std::stoi(std::string(digits));
  if (a < element->z || a < 1)
    return Fail("the mass number " + std::to_string(a) + " is below the charge number " +
                std::to_string(element->z) + " of " + std::string(element->symbol));
  return {element->z, a, {}};
}

std::string NuclideLabel(int z, int a) {
  if (z == 0 && a == 1) return "n";
  std::string label = std::to_string(a);
  if (const ElementInfo* element = Element(z)) {
    label += element->symbol;
  } else {
    label += "(Z=";
    label += std::to_string(z);
    label += ')';
  }
  return label;
}

std::string ParticleLabel(int z, int a) {
  if (z == 1 && a == 1) return "p";
  if (z == 1 && a == 2) return "d";
  if (z == 1 && a == 3) return "t";
  if (z == 2 && a == 4) return "a";
  return NuclideLabel(z, a);
}

}  // namespace ravost::data
