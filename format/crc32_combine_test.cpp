#include "format/crc32_combine.h"

#include <gtest/gtest.h>

#include <vector>

#include "format/crc32.h"

namespace szybki {
namespace {

// Against the CRC of the joined bytes, for every split of a message, empty halves included, and
// for a second half long enough to take many squarings.
TEST(Crc32CombineTest, GivesTheCrcOfTheJoinedBytes) {
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  const std::span<const uint8_t> all(bytes);
  for (size_t split : {size_t{0}, size_t{1}, size_t{3}, size_t{4096}, size_t{69999}, size_t{70000}}) {
    const uint32_t a = Crc32Of(all.first(split));
    const uint32_t b = Crc32Of(all.subspan(split));
    EXPECT_EQ(Crc32Combine(a, b, static_cast<int64_t>(bytes.size() - split)), Crc32Of(all)) << split;
  }
}

}  // namespace
}  // namespace szybki
