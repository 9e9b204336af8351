// Round trips through our decoder at every level: the corpus (a prefix of each file, to keep
// the suite quick) and a table of inputs at the format's edges. Also: the same input gives the
// same bytes, and the stream goes out while the input is read.
#include "lzh/lzh_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

constexpr EncodeLevel Levels[] = {EncodeLevel::Fast, EncodeLevel::Default, EncodeLevel::Best};

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, size_t size) {
  MemoryStream packed;
  uint8_t prefix[4];
  PutLe32(prefix, static_cast<uint32_t>(size));
  EXPECT_TRUE(packed.Write(prefix, 4));
  if (!stream.empty()) {
    EXPECT_TRUE(packed.Write(stream.data(), static_cast<int32_t>(stream.size())));
  }
  packed.SetPosition(0);
  MemoryStream unpacked;
  const Status decoded = LzhDecodeStream(packed, unpacked);
  EXPECT_TRUE(decoded) << decoded.error().message;
  return unpacked.Bytes();
}

void ExpectRoundTrip(const std::vector<uint8_t>& data, EncodeLevel level, const std::string& what) {
  Result<std::vector<uint8_t>> packed = LzhEncodeBytes(data, level);
  ASSERT_TRUE(packed) << what;
  EXPECT_TRUE(Decode(*packed, data.size()) == data) << what << " at level " << static_cast<int>(level);
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(n);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  return data;
}

// Symbol frequencies that follow the Fibonacci numbers force an optimal code deeper than
// 16 bits, so the length limit must do its work.
std::vector<uint8_t> FibonacciBytes() {
  std::vector<uint8_t> data;
  uint64_t a = 1, b = 1;
  for (int symbol = 0; symbol < 24; ++symbol) {
    data.insert(data.end(), static_cast<size_t>(a), static_cast<uint8_t>(symbol * 11));
    const uint64_t next = a + b;
    a = b;
    b = next;
  }
  std::shuffle(data.begin(), data.end(), std::mt19937(7));  // keeps them literals
  return data;
}

// Text with long repeats that reach far back, for matches at every distance.
std::vector<uint8_t> Repetitive(size_t n) {
  std::vector<uint8_t> data;
  std::mt19937 random(3);
  while (data.size() < n) {
    if (data.size() > 100 && random() % 3 != 0) {
      const size_t back = 1 + random() % std::min<size_t>(data.size(), 9000);
      const size_t length = 1 + random() % 300;
      for (size_t i = 0; i < length; ++i) data.push_back(data[data.size() - back]);
    } else {
      data.push_back(static_cast<uint8_t>('a' + random() % 26));
    }
  }
  data.resize(n);
  return data;
}

struct EdgeCase {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<EdgeCase> EdgeCases() {
  return {
      {"empty", {}},
      {"one byte", {42}},
      {"8191 bytes", Random(8191, 1)},
      {"8192 bytes", Repetitive(8192)},
      {"8193 bytes", Repetitive(8193)},
      {"a long run", std::vector<uint8_t>(300000, 'x')},
      {"random data", Random(200000, 2)},
      {"16-bit codes", FibonacciBytes()},
      {"one repeated symbol", std::vector<uint8_t>(70000, 0)},
      {"more than 65536 codes in a block", Random(140000, 4)},
      {"far and near repeats", Repetitive(400000)},
  };
}

TEST(LzhEncoder, RoundTripsEdgeInputsAtEveryLevel) {
  for (const EdgeCase& c : EdgeCases()) {
    for (const EncodeLevel level : Levels) ExpectRoundTrip(c.data, level, c.name);
  }
}

// Regression: incompressible data filled blocks to 65536 codes, whose block size field of 0 lhasa
// and 7-Zip misread. The first block's field (the stream's first 16 bits) must not be 0.
TEST(LzhEncoder, BlockSizeFieldIsNeverZero) {
  const std::vector<uint8_t> data = Random(300000, 6);
  for (const EncodeLevel level : Levels) {
    const std::vector<uint8_t> packed = *LzhEncodeBytes(data, level);
    EXPECT_NE(GetLe16(packed.data()), 0) << "level " << static_cast<int>(level);
  }
}

std::vector<uint8_t> ReadPrefix(const std::filesystem::path& file, size_t limit) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> data(limit);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(limit));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

TEST(LzhEncoder, RoundTripsCorpusAtEveryLevel) {
  const std::filesystem::path corpus = testing::CorpusFolder();
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << "no corpus at " << corpus.string();
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::vector<uint8_t> data = ReadPrefix(entry.path(), 600000);
    for (const EncodeLevel level : Levels) ExpectRoundTrip(data, level, entry.path().filename().string());
  }
}

TEST(LzhEncoder, SameInputGivesSameBytes) {
  const std::vector<uint8_t> data = Repetitive(300000);
  for (const EncodeLevel level : Levels) EXPECT_EQ(*LzhEncodeBytes(data, level), *LzhEncodeBytes(data, level));
}

// Segments are parsed in parallel and in batches; neither may show in the bytes. 600000 bytes are
// five segments, so two threads take two batches and history crosses a batch boundary.
TEST(LzhEncoder, ThreadCountDoesNotChangeTheBytes) {
  const std::vector<uint8_t> data = Repetitive(600000);
  for (const EncodeLevel level : Levels) {
    EXPECT_EQ(*LzhEncodeBytes(data, level, 1), *LzhEncodeBytes(data, level, 2)) << "level " << static_cast<int>(level);
    EXPECT_EQ(*LzhEncodeBytes(data, level, 1), *LzhEncodeBytes(data, level, 5)) << "level " << static_cast<int>(level);
  }
}

// Output that arrives before the input is used up shows the encoder streams; the progress
// callback reaches the input's size.
class CountingOutput final : public OutputStream {
 public:
  Status Write(const void*, int32_t n) override {
    written += n;
    ++writes;
    return {};
  }
  int64_t written = 0;
  int writes = 0;
};

TEST(LzhEncoder, StreamsItsOutputAndReportsProgress) {
  const std::vector<uint8_t> data = Random(1 << 20, 5);
  MemoryInputFile input(data);
  CountingOutput output;
  int64_t lastProgress = 0;
  Result<EncodeStats> stats = LzhEncode(input, EncodeLevel::Default, output, [&](int64_t n) { lastProgress = n; });
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->inputBytes, static_cast<int64_t>(data.size()));
  EXPECT_EQ(stats->outputBytes, output.written);
  EXPECT_GT(output.writes, 4);
  EXPECT_EQ(lastProgress, static_cast<int64_t>(data.size()));
}

// Independent segments: at every segmentBytes of input a block starts and no match reaches back
// before it, so each decodes alone from its recorded bit offset with an empty window, to the
// bytes of its stretch of the input; where they start is the same on every thread count. The
// input repeats itself across the boundaries, so matches would reach back were they let.
struct Segmented {
  std::vector<uint8_t> stream;
  std::vector<SegmentStart> starts;
};

Segmented EncodeSegmented(const std::vector<uint8_t>& data, EncodeLevel level, int threads, int64_t segmentBytes) {
  MemoryInputFile input(data);
  MemoryStream output;
  Result<EncodeStats> stats = LzhEncode(input, level, output, {}, threads, segmentBytes);
  EXPECT_TRUE(stats);
  return stats ? Segmented{output.Bytes(), stats->segments} : Segmented{};
}

TEST(LzhEncoder, IndependentSegmentsDecodeAlone) {
  constexpr int64_t SegmentBytes = 256 * 1024;
  const std::vector<uint8_t> data = Repetitive(700000);
  for (const EncodeLevel level : Levels) {
    const Segmented one = EncodeSegmented(data, level, 1, SegmentBytes);
    const Segmented three = EncodeSegmented(data, level, 3, SegmentBytes);
    EXPECT_EQ(one.stream, three.stream);
    EXPECT_EQ(one.starts, three.starts);
    ASSERT_EQ(one.starts.size(), 2u);
    EXPECT_EQ(one.starts[0].output, SegmentBytes);
    EXPECT_EQ(one.starts[1].output, 2 * SegmentBytes);
    EXPECT_TRUE(Decode(one.stream, data.size()) == data);
    std::vector<SegmentStart> bounds = one.starts;
    bounds.insert(bounds.begin(), SegmentStart{0, 0});
    bounds.push_back({-1, static_cast<int32_t>(data.size())});
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      MemoryInputFile stream(one.stream);
      MemoryStream out;
      const LzhSegment segment{bounds[i].bit, bounds[i + 1].bit, bounds[i + 1].output - bounds[i].output};
      const Status decoded = LzhDecodeSegment(stream, static_cast<int32_t>(one.stream.size()), segment, out);
      ASSERT_TRUE(decoded) << "segment " << i << ": " << decoded.error().message;
      EXPECT_TRUE(out.Bytes() == std::vector<uint8_t>(data.begin() + bounds[i].output,
                                                      data.begin() + bounds[i].output + segment.outputBytes))
          << "segment " << i;
    }
  }
}

TEST(LzhEncoder, NoSegmentsWhenNoneAreAskedFor) {
  const std::vector<uint8_t> data = Repetitive(700000);
  for (const EncodeLevel level : Levels) EXPECT_TRUE(EncodeSegmented(data, level, 2, 0).starts.empty());
}

}  // namespace
}  // namespace szybki
