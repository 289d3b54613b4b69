#include "drivercore/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drv {
namespace {

TEST(ReadDecimal, NumbersAreReadLikeTheInstrumentsWriteThem) {
  EXPECT_DOUBLE_EQ(ReadDecimal("   +12.5xyz"), 12.5);
  EXPECT_DOUBLE_EQ(ReadDecimal("\t-.5"), -0.5);
  EXPECT_DOUBLE_EQ(ReadDecimal("4.53e1"), 45.3);
  EXPECT_DOUBLE_EQ(ReadDecimal("45.3e"), 45.3);  // an exponent without digits stops
  EXPECT_DOUBLE_EQ(ReadDecimal("inf"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("nan"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("-"), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal(""), 0.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("1e-999"), 0.0);
  EXPECT_TRUE(std::isinf(ReadDecimal("1e999")));
}

}  // namespace
}  // namespace drv
