// CRC-32 against the standard check values, and the stream that computes it on the way through.
#include "format/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/memory_stream.h"

namespace szybki {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32Test, MatchesTheStandardCheckValues) {
  EXPECT_EQ(Crc32Of({}), 0u);
  EXPECT_EQ(Crc32Of(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32Of(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Crc32Test, PiecesGiveTheSameValueAsTheWholeAndTheStreamPassesBytesOn) {
  MemoryStream next;
  Crc32OutputStream stream(&next);
  ASSERT_TRUE(stream.Write("1234", 4).has_value());
  ASSERT_TRUE(stream.Write("56789", 5).has_value());
  EXPECT_EQ(stream.Crc(), 0xCBF43926u);
  EXPECT_EQ(stream.Written(), 9);
  EXPECT_EQ(std::string(next.Bytes().begin(), next.Bytes().end()), "123456789");
}

}  // namespace
}  // namespace szybki
