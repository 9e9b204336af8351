// The price the block splitter chooses boundaries by (BlockBits) against the bits the block writer
// actually emits, for blocks of every shape: one symbol, every literal, every distance class, long
// mixed runs, the largest block; and for a range taken as the splitter takes it, the difference of
// two running counts. A block the decoder reads back confirms the writer's bits are the format's.
#include "lzh/lzh_block_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lzh/block_splitter.h"
#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "testing/recording_output.h"

namespace szybki {
namespace {

BlockStats StatsOf(const std::vector<LzToken>& tokens, size_t from = 0, size_t to = SIZE_MAX) {
  BlockStats stats;
  for (size_t i = from; i < std::min(to, tokens.size()); ++i) stats.Add(tokens[i]);
  return stats;
}

int64_t WrittenBits(const std::vector<LzToken>& tokens, BitWriter& out) {
  const BlockStats stats = StatsOf(tokens);
  const BlockCodes codes = CodesFor(stats);
  WriteBlockHead(out, codes, stats.tokens);
  WriteBlockTokens(out, codes, tokens);
  return out.BitCount();
}

// Tokens whose bytes stay inside what came before: a match never reaches before the start.
std::vector<LzToken> MixedTokens(size_t count, uint32_t seed, int maxDistance) {
  std::mt19937 random(seed);
  std::vector<LzToken> tokens;
  int64_t produced = 0;
  while (tokens.size() < count) {
    const int64_t reach = std::min<int64_t>(produced, maxDistance);
    if (reach < 1 || random() % 3 == 0) {
      tokens.push_back(Literal(static_cast<uint8_t>(random() % 40 + 'a')));
      ++produced;
      continue;
    }
    const int length = static_cast<int>(random() % (lzh::MaxMatch - lzh::MinMatch + 1)) + lzh::MinMatch;
    const int distance = static_cast<int>(random() % static_cast<uint64_t>(reach)) + 1;
    tokens.push_back(Match(length, distance));
    produced += length;
  }
  return tokens;
}

struct PriceCase {
  std::string what;
  std::vector<LzToken> tokens;
};

std::vector<PriceCase> PriceCases() {
  std::vector<PriceCase> cases;
  cases.push_back({"one literal", {Literal('A')}});
  cases.push_back({"one literal many times (one-symbol code)", std::vector<LzToken>(1000, Literal('A'))});
  std::vector<LzToken> everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(Literal(static_cast<uint8_t>(b)));
  cases.push_back({"every literal once", everyByte});
  std::vector<LzToken> oneMatch{Literal('x')};
  for (int i = 0; i < 50; ++i) oneMatch.push_back(Match(256, 1));
  cases.push_back({"one match repeated (one-symbol position code)", oneMatch});
  std::vector<LzToken> everyClass(8192, Literal('z'));
  for (int symbol = 0; symbol < lzh::PositionSymbols; ++symbol) {
    const int distance = symbol == 0 ? 1 : (1 << (symbol - 1)) + 1;  // distance - 1 has `symbol` bits
    everyClass.push_back(Match(3 + symbol, distance));
    everyClass.push_back(Match(lzh::MaxMatch - symbol, std::min(distance * 2 - 1, lzh::WindowSize)));
  }
  cases.push_back({"every distance class", everyClass});
  cases.push_back({"mixed, near distances", MixedTokens(20000, 1, 64)});
  cases.push_back({"mixed, the whole window", MixedTokens(20000, 2, lzh::WindowSize)});
  cases.push_back({"the largest block", MixedTokens(MaxBlockTokens, 3, lzh::WindowSize)});
  return cases;
}

TEST(BlockPrice, IsTheBitsTheWriterEmits) {
  for (const PriceCase& c : PriceCases()) {
    BitWriter out;
    EXPECT_EQ(WrittenBits(c.tokens, out), BlockBits(StatsOf(c.tokens))) << c.what;
  }
}

// The splitter prices a range by subtracting running counts taken at its two ends.
TEST(BlockPrice, OfARangeFromRunningCountsIsTheBitsOfThatRange) {
  const std::vector<LzToken> tokens = MixedTokens(30000, 4, lzh::WindowSize);
  for (const auto& [from, to] : std::vector<std::pair<size_t, size_t>>{{0, 30000}, {1024, 5000}, {29999, 30000}}) {
    const std::vector<LzToken> range(tokens.begin() + static_cast<ptrdiff_t>(from),
                                     tokens.begin() + static_cast<ptrdiff_t>(to));
    BitWriter out;
    const int64_t written = WrittenBits(range, out);
    EXPECT_EQ(BlockBits(BlockStats::Difference(StatsOf(tokens, 0, to), StatsOf(tokens, 0, from))), written)
        << from << ".." << to;
  }
}

TEST(BlockPrice, TheWrittenBlockIsWhatTheDecoderReads) {
  const std::vector<LzToken> tokens = MixedTokens(5000, 5, lzh::WindowSize);
  int64_t unpacked = 0;
  for (const LzToken t : tokens) unpacked += t.length == 0 ? 1 : t.length;
  BitWriter bits;
  const int64_t written = WrittenBits(tokens, bits);
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), static_cast<uint32_t>(unpacked));
  const std::vector<uint8_t> stream = bits.Take();
  EXPECT_EQ(static_cast<int64_t>(stream.size()), (written + 7) / 8);
  block.insert(block.end(), stream.begin(), stream.end());
  MemoryStream in;
  ASSERT_TRUE(in.Write(block.data(), static_cast<int32_t>(block.size())));
  in.SetPosition(0);
  testing::RecordingOutput out;
  const Status decoded = LzhDecodeStream(in, out);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(static_cast<int64_t>(out.Bytes().size()), unpacked);
}

}  // namespace
}  // namespace szybki
