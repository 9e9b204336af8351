#include "pack/lha/crc16.h"

#include <gtest/gtest.h>

#include <string_view>

namespace szybki {
namespace {

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The catalogue check value of CRC-16/ARC, and the CRC jlha stored for a 36-byte text member.
TEST(Crc16, KnownValues) {
  EXPECT_EQ(Crc16(Bytes("")), 0x0000);
  EXPECT_EQ(Crc16(Bytes("123456789")), 0xBB3D);
  EXPECT_EQ(Crc16(Bytes("hello world hello world hello world\n")), 0x06B0);
}

TEST(Crc16, StreamFoldsPiecesLikeOneSpan) {
  Crc16OutputStream stream;
  ASSERT_TRUE(stream.Write("12345", 5));
  ASSERT_TRUE(stream.Write("6789", 4));
  EXPECT_EQ(stream.Crc(), 0xBB3D);
  EXPECT_EQ(stream.Written(), 9);
}

}  // namespace
}  // namespace szybki
