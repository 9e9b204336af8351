// CRC-32 against the standard check values, and the stream that computes it on the way through.
#include "format/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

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

// Every length up to a few folding steps and past them, at every alignment and from a state other
// than the initial one: the sliced and carry-less forms agree with the byte-at-a-time definition.
TEST(Crc32Test, EveryFormAgreesWithTheBytewiseDefinition) {
  std::vector<uint8_t> data(4096 + 16);
  uint32_t seed = 12345;
  for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {1023u, 1024u, 1025u, 4095u, 4096u}) lengths.push_back(n);
  const bool carryless = crc32_forms::CarrylessAvailable();
  for (uint32_t state : {0xFFFFFFFFu, 0x12345678u, 0u}) {
    for (size_t offset = 0; offset < 16; ++offset) {
      for (size_t n : lengths) {
        const uint8_t* p = data.data() + offset;
        const uint32_t expected = crc32_forms::Bytewise(state, p, n);
        ASSERT_EQ(crc32_forms::Sliced(state, p, n), expected) << "length " << n << ", offset " << offset;
        if (carryless) {
          ASSERT_EQ(crc32_forms::Carryless(state, p, n), expected) << "length " << n << ", offset " << offset;
        }
      }
    }
  }
}

TEST(Crc32Test, LongInputsMatchTheirKnownValues) {
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const std::vector<uint8_t> ones(1 << 20, 0xFF);
  std::vector<uint8_t> counting(100000);
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i * 7 + 3);
  EXPECT_EQ(Crc32Of(zeros), 0xA738EA1Cu);
  EXPECT_EQ(Crc32Of(ones), 0x956BAC74u);
  EXPECT_EQ(Crc32Of(counting), 0xF730CAA8u);
}

TEST(Crc32Test, PiecesGiveTheSameValueAsTheWholeAndTheStreamPassesBytesOn) {
  MemoryStream next;
  Crc32OutputStream stream(&next);
  ASSERT_TRUE(stream.Write("1234", 4).has_value());
  ASSERT_TRUE(stream.Write("56789", 5).has_value());
  EXPECT_EQ(stream.Crc(), 0xCBF43926u);
  EXPECT_EQ(stream.Written(), 9);
  EXPECT_EQ(std::string(next.Bytes().begin(), next.Bytes().end()), "123456789");
  // Going on from a value is going on from the bytes it is the CRC-32 of, the empty start included.
  for (const auto& [before, after] : {std::pair{"", "123456789"}, std::pair{"1234", "56789"}}) {
    Crc32 on(Crc32Of(Bytes(before)));
    on.Update(after, std::strlen(after));
    EXPECT_EQ(on.Value(), 0xCBF43926u) << before;
  }
}

}  // namespace
}  // namespace szybki
