// The material table's look-ups on any text: a name found finds the same material again
// by its short name and by the table's name; a search ends with materials of the table;
// every suggestion is a name that is found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "ravost/matter/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravost::matter;
  if (size > 256) return 0;  // longer texts are farther from every name and take no other road
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const TableMaterial* m = FindMaterial(text)) {
    FUZZ_CHECK(FindMaterial(m->shortName) == m);
    FUZZ_CHECK(FindMaterial(m->name) == m);
  }
  for (const TableMaterial* m : SearchMaterials(text)) FUZZ_CHECK(m != nullptr);
  for (std::string_view name : SuggestMaterials(text)) FUZZ_CHECK(FindMaterial(name) != nullptr);
  return 0;
}
