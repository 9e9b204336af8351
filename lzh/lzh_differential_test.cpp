// The real decoder against the reference decoder on random valid streams and on random damage
// to them: same bytes, same writes, same success or damage, and the file left where the
// decoder's read-ahead stopped, never past the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/bounded_reader.h"
#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "testing/lzh_stream_generator.h"
#include "testing/recording_output.h"
#include "testing/reference_lzh_decoder.h"

namespace szybki::testing {
namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
  Status status;
  RecordingOutput output;
  int64_t streamPosition = 0;       // the real decoder's: where it left the file, from the block's start
  std::vector<int64_t> bitsReadBy;  // the reference decoder's: bits read by each byte of the file
};

// The block inside a file, behind one byte and before a piece's worth of others, as an entry's
// block lies in an installer.
Outcome DecodeReal(const Bytes& block) {
  Bytes file{0x5A};
  file.insert(file.end(), block.begin(), block.end());
  file.resize(file.size() + BoundedReadPiece, 0xA5);
  MemoryInputFile in(file);
  EXPECT_TRUE(in.Seek(1));
  Outcome outcome;
  outcome.status = LzhDecodeStream(in, static_cast<int32_t>(block.size()), outcome.output);
  outcome.streamPosition = in.Position() - 1;
  return outcome;
}

Outcome DecodeReference(const Bytes& block) {
  Outcome outcome;
  outcome.status = ReferenceLzhDecode(block, outcome.output, &outcome.bitsReadBy);
  return outcome;
}

// Where a decoder that reads the stream in pieces of BoundedReadPiece bytes leaves it: it keeps
// the next 16 bits in view, so it has taken the bytes that hold the bits read plus 16 more, and it
// reads a piece when it first needs one of its bytes.
int64_t ReadAheadEnd(size_t blockSize, int64_t bitsRead) {
  int64_t streamBytes = static_cast<int64_t>(blockSize) - 4;
  int64_t taken = std::min(streamBytes, (bitsRead + 16 + 7) / 8);
  int64_t pieces = (taken + BoundedReadPiece - 1) / BoundedReadPiece;
  return 4 + std::min(streamBytes, pieces * BoundedReadPiece);
}

// Returns whether both decoders succeeded.
bool ExpectSameOutcome(const Bytes& block, const std::string& label) {
  Outcome real = DecodeReal(block);
  Outcome reference = DecodeReference(block);
  EXPECT_EQ(real.status.has_value(), reference.status.has_value())
      << label << ": real " << (real.status ? "ok" : real.status.error().message) << ", reference "
      << (reference.status ? "ok" : reference.status.error().message);
  if (!real.status && !reference.status) {
    EXPECT_EQ(real.status.error().kind, reference.status.error().kind) << label;
  }
  EXPECT_EQ(real.output.Writes(), reference.output.Writes()) << label;
  EXPECT_TRUE(real.output.Bytes() == reference.output.Bytes()) << label;
  if (real.status && reference.status) {
    int64_t bitsRead = reference.bitsReadBy.empty() ? 0 : reference.bitsReadBy.back();
    EXPECT_EQ(real.streamPosition, ReadAheadEnd(block.size(), bitsRead)) << label;
  }
  return real.status.has_value() && reference.status.has_value();
}

TEST(LzhDifferential, RandomValidStreamsDecodeAlike) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Bytes block = RandomLzhBlock(seed, 30000);
    EXPECT_TRUE(ExpectSameOutcome(block, "seed " + std::to_string(seed))) << "a valid stream failed";
  }
}

// A random file size rarely ends its stream next to the end of a read-ahead piece, where reading
// a word ahead could take the next piece too early. These sizes end within 64 bits of it; the
// real decoder must give the reference's first bytes and leave the stream where it should.
TEST(LzhDifferential, ReadAheadStopsAlikeAtThePieceBoundary) {
  constexpr int64_t PieceBits = int64_t{BoundedReadPiece} * 8;
  int boundaries = 0;
  for (uint32_t seed = 1; seed <= 80 && boundaries < 12; ++seed) {
    Bytes block = RandomLzhBlock(seed, 4 * BoundedReadPiece);
    RecordingOutput whole;
    std::vector<int64_t> bitsReadBy;
    ASSERT_TRUE(ReferenceLzhDecode(block, whole, &bitsReadBy)) << seed;
    if (bitsReadBy.empty() || bitsReadBy.back() + 16 <= PieceBits) continue;
    ++boundaries;
    for (size_t size = 1; size <= bitsReadBy.size(); ++size) {
      int64_t end = bitsReadBy[size - 1] + 16;  // the bits in view once the size's bytes are out
      if (end <= PieceBits - 64 || end > PieceBits + 64) continue;
      PutLe32(block.data(), static_cast<uint32_t>(size));
      Outcome real = DecodeReal(block);
      const std::string label = "seed " + std::to_string(seed) + ", size " + std::to_string(size);
      ASSERT_TRUE(real.status) << label;
      ASSERT_EQ(real.output.Bytes().size(), size) << label;
      EXPECT_TRUE(std::equal(real.output.Bytes().begin(), real.output.Bytes().end(), whole.Bytes().begin())) << label;
      EXPECT_EQ(real.streamPosition, ReadAheadEnd(block.size(), bitsReadBy[size - 1])) << label;
    }
  }
  EXPECT_EQ(boundaries, 12);
}

// Flips bits, cuts the stream or asks for more bytes than it holds.
Bytes Mutate(Bytes block, std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      block.resize(4 + random() % (block.size() - 3));
      break;
    case 1:
      PutLe32(block.data(), GetLe32(block.data()) + 1 + static_cast<uint32_t>(random() % 20000));
      break;
    default:
      for (auto flips = static_cast<uint32_t>(1 + random() % 3); flips > 0 && block.size() > 4; --flips) {
        block[4 + random() % (block.size() - 4)] ^= static_cast<uint8_t>(1u << random() % 8);
      }
  }
  return block;
}

TEST(LzhDifferential, DamagedStreamsFailAlike) {
  std::mt19937 random(20240611);
  int succeeded = 0;
  int failed = 0;
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    Bytes block = Mutate(RandomLzhBlock(seed, 20000), random);
    (ExpectSameOutcome(block, "mutated seed " + std::to_string(seed)) ? succeeded : failed) += 1;
  }
  // Both kinds of outcome must be well represented, or the comparison proves little.
  EXPECT_GT(succeeded, 30);
  EXPECT_GT(failed, 150);
}

}  // namespace
}  // namespace szybki::testing
