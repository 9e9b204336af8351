/*
 * Checks Decimal against std::to_string for zero, both signs, a value beyond 32 bits and both long
 * long limits.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <climits>

namespace szybki {
namespace {

TEST(DecimalTest, WritesEveryValueAsToStringDoes) {
  for (long long value : {0LL, 7LL, -7LL, 10LL, 4294967296LL, -1000000007LL, LLONG_MAX, LLONG_MIN}) {
    EXPECT_EQ(Decimal(value), std::to_string(value)) << value;
  }
}

}  // namespace
}  // namespace szybki
