#include "bench/common/stats.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PercentileIndex, FloorsThePositionAndClampsToTheLast) {
  struct Case {
    size_t n;
    double p;
    size_t index;
  } cases[] = {
      {1, 0.5, 0},        {2, 0.5, 1},   {3, 0.5, 1},  {4, 0.5, 2},     {15, 0.5, 7},   {10, 0.0, 0},
      {10, 0.1, 1},       {10, 0.9, 9},  {10, 1.0, 9}, {100, 0.99, 99}, {99, 0.99, 98}, {1000, 0.99, 990},
      {8000, 0.99, 7920}, {30, 1.0, 29}, {5, -1.0, 0}, {5, 2.0, 4},     {0, 0.5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bench::PercentileIndex(c.n, c.p), c.index) << c.n << " " << c.p;
}

// The benches used to take p99 as n * 99 / 100 in whole numbers: the rule gives the same index.
TEST(PercentileIndex, AgreesWithTheWholeNumberRule) {
  for (size_t n = 1; n <= 100000; ++n) {
    ASSERT_EQ(bench::PercentileIndex(n, 0.99), n * 99 / 100) << n;
    ASSERT_EQ(bench::PercentileIndex(n, 0.9), n * 9 / 10) << n;
    ASSERT_EQ(bench::PercentileIndex(n, 0.1), n / 10) << n;
    ASSERT_EQ(bench::PercentileIndex(n, 0.5), n / 2) << n;
  }
}

TEST(Percentile, SortsACopyAndPicksByTheRule) {
  const std::vector<double> v = {5, 1, 4, 2, 3, 6};
  EXPECT_EQ(bench::Median(v), 4);
  EXPECT_EQ(bench::Percentile(v, 0.0), 1);
  EXPECT_EQ(bench::Percentile(v, 1.0), 6);
  EXPECT_EQ(v.front(), 5);  // the caller's order is kept
  EXPECT_EQ(bench::Median(std::vector<uint64_t>{30, 10, 20}), 20u);
  EXPECT_EQ(bench::Percentile(std::vector<double>{}, 0.5), 0);
}

}  // namespace
