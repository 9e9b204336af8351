#include "lzh/fixed_log2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace szybki {
namespace {

// Within one step of the true value, and never above it, from 1 to the largest count a block
// can hold and beyond (large values once overflowed the squaring).
TEST(FixedLog2Test, FollowsLog2RoundedDown) {
  for (uint32_t x : {1u, 2u, 3u, 5u, 255u, 256u, 257u, 65535u, 65536u, 1000003u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    const double exact = std::log2(static_cast<double>(x)) * (1 << FixedLog2FractionBits);
    EXPECT_LE(FixedLog2(x), exact + 1e-9) << x;
    EXPECT_GE(FixedLog2(x) + 1.0, exact) << x;
  }
  for (uint32_t shift = 0; shift < 32; ++shift) EXPECT_EQ(FixedLog2(1u << shift), shift << FixedLog2FractionBits);
}

}  // namespace
}  // namespace szybki
