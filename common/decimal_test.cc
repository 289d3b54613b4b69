#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common {
namespace {

TEST(ReadDecimal, SignPointExponentAndWhatIsNotANumber) {
  EXPECT_DOUBLE_EQ(ReadDecimal("   +12.5xyz"), 12.5);
  EXPECT_DOUBLE_EQ(ReadDecimal("\t-.5"), -0.5);
  EXPECT_DOUBLE_EQ(ReadDecimal("inf"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("nan"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("-"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("1e-999"), 0.0);
  EXPECT_TRUE(std::isinf(ReadDecimal("1e999")));
}

}  // namespace
}  // namespace common
