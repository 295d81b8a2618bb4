// Look-ups in the embedded evaluated stopping tables, element I-values and material numbers.
#include "ravost/data/stopping.h"

#include <algorithm>
#include <utility>

namespace ravost::data {
namespace generated {
std::span<const StoppingTable> PstarTables();
std::span<const StoppingTable> AstarTables();
std::span<const StoppingTable> Icru73Tables();
std::span<const StoppingTable> Icru73RevisedTables();
extern const double kElementMeanExcitation[98];
struct ReferenceIdRow {
  std::string_view name;
  int id;
};
const ReferenceIdRow* ReferenceIdTable();
extern const int kReferenceIdCount;
}  // namespace generated

std::span<const StoppingTable> StoppingTables(StoppingSet set) {
  switch (set) {
    case StoppingSet::Pstar: return generated::PstarTables();
    case StoppingSet::Astar: return generated::AstarTables();
    case StoppingSet::Icru73: return generated::Icru73Tables();
    case StoppingSet::Icru73Revised: return generated::Icru73RevisedTables();
  }
  return {};
}

const StoppingTable* FindStoppingTable(StoppingSet set, int materialId, int ionZ) {
  const auto all = StoppingTables(set);
  const auto key = std::make_pair(materialId, ionZ);
  const auto it = std::lower_bound(all.begin(), all.end(), key,
                                   [](const StoppingTable& t, const std::pair<int, int>& k) {
                                     return std::make_pair(t.materialId, t.ionZ) < k;
                                   });
  if (it == all.end() || it->materialId != materialId || it->ionZ != ionZ) return nullptr;
  return &*it;
}

std::string_view StoppingSetName(StoppingSet set) {
  switch (set) {
    case StoppingSet::Pstar: return "PSTAR";
    case StoppingSet::Astar: return "ASTAR";
    case StoppingSet::Icru73: return "ICRU 73";
    case StoppingSet::Icru73Revised: return "ICRU 73 (revised)";
  }
  return "";
}

std::string_view StoppingSource(StoppingSet set) {
  switch (set) {
    case StoppingSet::Pstar:
      return "NIST PSTAR (M.J. Berger et al., NIST Standard Reference Database 124; ICRU Report "
             "49), program output as stored in aleksha/pyrange pyrange/data/ @ cdb79a7";
    case StoppingSet::Astar:
      return "NIST ASTAR (M.J. Berger et al., NIST Standard Reference Database 124; ICRU Report "
             "49), as stored in APTG/libdedx data/raw/ @ f3cf313";
    case StoppingSet::Icru73:
      return "ICRU Report 73, Stopping of Ions Heavier than Helium (2005), as stored in "
             "APTG/libdedx data/raw/ @ f3cf313";
    case StoppingSet::Icru73Revised:
      return "ICRU Report 73 erratum (2009): revised tables for water (I = 78 eV) and air, as "
             "stored in APTG/libdedx data/raw/ @ f3cf313";
  }
  return "";
}

double ElementMeanExcitation(int z) {
  if (z < 1 || z > 98) return 0;
  return generated::kElementMeanExcitation[z - 1];
}

int ReferenceMaterialId(std::string_view tableName) {
  const auto* begin = generated::ReferenceIdTable();
  const auto* end = begin + generated::kReferenceIdCount;
  const auto* it = std::lower_bound(begin, end, tableName,
                                    [](const generated::ReferenceIdRow& r, std::string_view n) {
                                      return r.name < n;
                                    });
  return it != end && it->name == tableName ? it->id : 0;
}

}  // namespace ravost::data
