// The measured accuracy of both stopping models against the evaluated tables, held: for
// every reference set, ion class, model and energy band, the median |deviation| and the
// largest |deviation| (per cent) may not grow beyond what docs/validation.md reports (the
// figures below are those, rounded up). A change that makes a model less accurate fails.
//
// Reference values: the embedded tables (data/reference/stopping, sources in SOURCES.md
// there): NIST PSTAR electronic S and CSDA ranges, NIST ASTAR, ICRU Report 73 with its
// revised water and air tables; for Pb and U, ASTAR scaled with the effective charges of
// Hubert, Bimbot and Gauvin, At. Data Nucl. Data Tables 46 (1990) 1, a recipe that is itself
// measured against ICRU 73 for the ions Z = 3..18.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ravost/validation/validation.h"

namespace ravost::validation {
namespace {

// Each set computed once for all the tests.
const std::vector<Point>& Points(ReferenceSet set) {
  static std::map<ReferenceSet, std::vector<Point>> cache;
  auto it = cache.find(set);
  if (it == cache.end()) it = cache.emplace(set, Compute(set)).first;
  return it->second;
}

constexpr bool kS = false, kR = true;

struct Limit {
  double median, worst;  // per cent; -1: the band has no points
};

struct Row {
  IonClass ionClass;
  Variant variant;
  bool range;
  std::array<Limit, kBands.size()> bands;  // kBands
};

void Check(ReferenceSet set, std::span<const Row> rows) {
  const std::vector<Point>& points = Points(set);
  ASSERT_FALSE(points.empty());
  for (const Row& row : rows) {
    for (std::size_t b = 0; b < kBands.size(); ++b) {
      const Band& band = kBands[b];
      const Stat s = Summarise(std::span<const Point>(points), row.variant, row.range,
                               [&](const Point& p) {
                                 return ClassOf(p.ionZ) == row.ionClass && InBand(band, p.energy);
                               });
      SCOPED_TRACE(std::string(IonClassName(row.ionClass)) + ", " +
                   std::string(VariantName(row.variant)) + (row.range ? ", R, " : ", S, ") +
                   std::string(band.label) + " MeV/u");
      if (row.bands[b].median < 0) {
        EXPECT_EQ(s.count, 0u);
        continue;
      }
      ASSERT_GT(s.count, 10u);
      EXPECT_LE(100 * s.median, row.bands[b].median);
      EXPECT_LE(100 * std::fabs(s.worst), row.bands[b].worst);
    }
  }
}

// Bands: below 0.1 (down to the table's first energy), 0.1-1, 1-10, 10-100 and
// 100-1000 MeV/u; {median |dev|, largest |dev|} in per cent.
TEST(Accuracy, ProtonsAgainstPstar) {
  const Row rows[] = {
      {IonClass::Proton, Variant::Fit, kS, {{{71.43, 97.8}, {4.35, 22.0}, {2.92, 9.0}, {1.12, 4.2}, {1.21, 3.7}}}},
      {IonClass::Proton, Variant::Fit, kR, {{{55.62, 94.8}, {6.45, 39.5}, {2.72, 7.7}, {1.26, 4.0}, {1.08, 3.3}}}},
      // The evaluated model's own ranges against PSTAR's CSDA ranges.
      {IonClass::Proton, Variant::Evaluated, kR, {{{3.32, 38.8}, {0.31, 1.9}, {0.03, 0.2}, {0.02, 0.1}, {0.02, 0.1}}}},
      {IonClass::Proton, Variant::Scaled, kS, {{{8.62, 75.7}, {1.02, 12.5}, {0.05, 1.9}, {0.02, 0.2}, {0.18, 2.2}}}},
      {IonClass::Proton, Variant::Scaled, kR, {{{18.14, 82.8}, {1.38, 24.8}, {0.15, 2.5}, {0.03, 0.4}, {0.08, 1.1}}}},
      {IonClass::Proton, Variant::Bragg, kS, {{{7.26, 20.1}, {1.48, 16.2}, {0.09, 2.2}, {0.07, 1.3}, {0.26, 2.2}}}},
      {IonClass::Proton, Variant::Bragg, kR, {{{8.88, 66.0}, {3.67, 17.7}, {0.15, 5.8}, {0.06, 1.7}, {0.19, 1.2}}}},
  };
  Check(ReferenceSet::Pstar, rows);
}

TEST(Accuracy, AlphasAgainstAstar) {
  const Row rows[] = {
      {IonClass::Alpha, Variant::Fit, kS, {{{74.28, 98.7}, {5.16, 30.6}, {3.61, 15.5}, {1.36, 7.1}, {1.42, 4.5}}}},
      {IonClass::Alpha, Variant::Fit, kR, {{{74.63, 98.6}, {14.76, 52.6}, {3.12, 21.9}, {1.42, 9.6}, {1.08, 5.6}}}},
      // Without its ASTAR table an alpha is made from PSTAR's protons or else by Bragg
      // additivity over ASTAR's elements, which answers down to 0.25 keV/u (hence the
      // krypton points below 0.1 MeV/u that the Bragg row holds too).
      {IonClass::Alpha, Variant::Scaled, kS, {{{8.54, 411.7}, {2.26, 31.9}, {0.11, 6.1}, {0.03, 2.8}, {0.07, 1.9}}}},
      {IonClass::Alpha, Variant::Scaled, kR, {{{7.64, 104.8}, {3.31, 49.9}, {0.36, 10.6}, {0.03, 3.4}, {0.05, 1.9}}}},
      // Below 0.1 MeV/u Cu and Fe are interpolated between ASTAR's elements only (Ni's
      // alphas are no longer made from ICRU 73): median 7.19 -> 7.46 % (S), 6.82 -> 7.07 % (R).
      {IonClass::Alpha, Variant::Bragg, kS, {{{7.69, 411.7}, {2.35, 31.7}, {0.13, 6.1}, {0.03, 2.8}, {0.10, 1.9}}}},
      {IonClass::Alpha, Variant::Bragg, kR, {{{7.29, 104.8}, {3.00, 49.5}, {0.40, 10.6}, {0.04, 3.4}, {0.07, 1.9}}}},
  };
  Check(ReferenceSet::Astar, rows);
}

TEST(Accuracy, IonsZ3To18AgainstIcru73) {
  const Row rows[] = {
      {IonClass::Light, Variant::Fit, kS, {{{25.05, 71.2}, {4.24, 82.8}, {2.81, 44.0}, {1.17, 11.7}, {1.20, 6.3}}}},
      {IonClass::Light, Variant::Fit, kR, {{{50.22, 82.1}, {13.24, 61.2}, {3.13, 37.2}, {1.33, 12.9}, {0.89, 6.3}}}},
      {IonClass::Light, Variant::Scaled, kS, {{{5.44, 57.6}, {2.94, 33.1}, {1.48, 15.0}, {0.87, 5.6}, {0.59, 2.9}}}},
      {IonClass::Light, Variant::Scaled, kR, {{{7.17, 69.2}, {4.36, 49.6}, {1.93, 22.0}, {1.00, 8.1}, {0.64, 3.3}}}},
      {IonClass::Light, Variant::Bragg, kS, {{{4.17, 58.6}, {2.37, 35.2}, {1.40, 21.3}, {0.82, 5.5}, {0.60, 3.4}}}},
      {IonClass::Light, Variant::Bragg, kR, {{{4.36, 66.6}, {3.21, 53.7}, {1.60, 25.3}, {0.92, 8.6}, {0.65, 3.6}}}},
      {IonClass::Medium, Variant::Fit, kS, {{{15.01, 84.1}, {4.80, 88.4}, {3.93, 26.4}, {1.40, 12.7}, {1.44, 7.1}}}},
      {IonClass::Medium, Variant::Fit, kR, {{{55.55, 81.0}, {20.07, 57.8}, {4.96, 33.3}, {1.80, 14.5}, {1.05, 7.2}}}},
      {IonClass::Medium, Variant::Scaled, kS, {{{5.96, 56.4}, {3.07, 32.0}, {1.52, 12.6}, {0.88, 5.3}, {0.60, 2.7}}}},
      {IonClass::Medium, Variant::Scaled, kR, {{{9.33, 82.1}, {4.86, 56.2}, {2.30, 22.6}, {1.05, 7.4}, {0.64, 3.0}}}},
      {IonClass::Medium, Variant::Bragg, kS, {{{5.02, 52.8}, {2.47, 33.9}, {1.37, 17.8}, {0.83, 5.2}, {0.59, 3.4}}}},
      {IonClass::Medium, Variant::Bragg, kR, {{{5.32, 42.0}, {3.88, 41.2}, {1.77, 23.1}, {0.96, 8.6}, {0.65, 3.6}}}},
      // The recipe of the Pb/U reference where it can be checked: HBG's scaling of the
      // material's ASTAR alphas (2.5..250 MeV/u) against ICRU 73's ions.
      {IonClass::Light, Variant::HubertScaling, kS, {{{-1, -1}, {-1, -1}, {3.30, 12.5}, {0.92, 8.7}, {0.78, 3.6}}}},
      {IonClass::Medium, Variant::HubertScaling, kS, {{{-1, -1}, {-1, -1}, {3.80, 22.5}, {1.51, 10.8}, {1.02, 3.5}}}},
  };
  Check(ReferenceSet::Icru73, rows);
}

TEST(Accuracy, LeadAndUraniumAgainstTheHubertBimbotGauvinScaling) {
  const Row rows[] = {
      {IonClass::Heavy, Variant::Fit, kS, {{{-1, -1}, {-1, -1}, {9.67, 37.1}, {10.15, 18.2}, {5.91, 12.6}}}},
      {IonClass::Heavy, Variant::Evaluated, kS, {{{-1, -1}, {-1, -1}, {3.09, 20.5}, {2.81, 14.1}, {0.92, 4.4}}}},
  };
  Check(ReferenceSet::Hubert, rows);
}

// Where the evaluated model has the table of the ion in the material, it gives the table's
// values at the table's energies (to rounding), and it serves every one of them.
TEST(Accuracy, TheEvaluatedModelReproducesItsTablesAtTheirGridPoints) {
  for (ReferenceSet set : {ReferenceSet::Pstar, ReferenceSet::Astar, ReferenceSet::Icru73}) {
    std::size_t served = 0;
    double worst = 0;
    for (const Point& p : Points(set)) {
      const double d = p.dS[static_cast<std::size_t>(Variant::Evaluated)];
      ASSERT_FALSE(std::isnan(d)) << ReferenceSetName(set) << " " << p.material << " Z " << p.ionZ
                                  << " at " << p.energy << " MeV/u";
      worst = std::max(worst, std::fabs(d));
      ++served;
    }
    EXPECT_LT(worst, 1e-12) << ReferenceSetName(set);
    EXPECT_GT(served, 1000u);
  }
}

}  // namespace
}  // namespace ravost::validation
