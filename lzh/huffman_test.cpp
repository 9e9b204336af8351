// The code lengths are optimal under the limit (checked against an exhaustive search on small
// alphabets), fill the code space exactly, and give canonical codes.
#include "lzh/huffman.h"

#include <gtest/gtest.h>

#include <random>

namespace szybki {
namespace {

uint64_t Cost(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
  uint64_t cost = 0;
  for (size_t s = 0; s < freq.size(); ++s) cost += uint64_t{freq[s]} * lengths[s];
  return cost;
}

// Sum of 2^-length over used symbols, scaled to 2^16: exactly 65536 when the space is filled.
uint64_t Kraft(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t len : lengths) sum += len ? uint64_t{1} << (16 - len) : 0;
  return sum;
}

// The cheapest complete code over all length assignments of at most maxLength bits.
uint64_t BruteForceCost(const std::vector<uint32_t>& freq, int maxLength) {
  std::vector<uint8_t> lengths(freq.size(), 1);
  uint64_t best = UINT64_MAX;
  for (;;) {
    if (Kraft(lengths) == 65536) best = std::min(best, Cost(freq, lengths));
    size_t i = 0;
    while (i < lengths.size() && lengths[i] == maxLength) lengths[i++] = 1;
    if (i == lengths.size()) return best;
    ++lengths[i];
  }
}

TEST(Huffman, LengthsAreOptimalUnderTheLimit) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    const int symbols = 2 + static_cast<int>(random() % 6);
    const int maxLength = 3 + static_cast<int>(random() % 2);  // tight enough to bind
    std::vector<uint32_t> freq(symbols);
    for (uint32_t& f : freq) f = static_cast<uint32_t>(1 + random() % (trial % 2 ? 1000 : 5) * (random() % 50));
    const std::vector<uint8_t> lengths = LimitedCodeLengths(freq, maxLength);
    EXPECT_EQ(Kraft(lengths), 65536u);
    EXPECT_EQ(Cost(freq, lengths), BruteForceCost(freq, maxLength)) << "trial " << trial;
  }
}

TEST(Huffman, FibonacciFrequenciesAreCutToSixteenBits) {
  std::vector<uint32_t> freq(510, 0);
  uint32_t a = 1, b = 1;
  for (int s = 0; s < 30; ++s, b = a + b, a = b - a) freq[s * 17] = a;
  const std::vector<uint8_t> lengths = LimitedCodeLengths(freq, 16);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
  EXPECT_EQ(Kraft(lengths), 65536u);
  EXPECT_EQ(lengths[1], 0) << "unused symbols get no code";
}

TEST(Huffman, CodesAreCanonical) {
  // Lengths 2, 1, 3, 3: codes 10, 0, 110, 111.
  const std::vector<uint8_t> lengths = {2, 1, 3, 3};
  EXPECT_EQ(CanonicalCodes(lengths), (std::vector<uint16_t>{0b10, 0b0, 0b110, 0b111}));
}

TEST(Huffman, OneUsedSymbolIsASingleValue) {
  std::vector<uint32_t> freq(14, 0);
  EXPECT_EQ(BuildHuffmanCode(freq, 16).single, 0);
  freq[9] = 5;
  const HuffmanCode code = BuildHuffmanCode(freq, 16);
  EXPECT_EQ(code.single, 9);
  EXPECT_EQ(code.lengths[9], 0);
}

}  // namespace
}  // namespace szybki
