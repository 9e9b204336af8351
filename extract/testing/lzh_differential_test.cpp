// The real decoder against the reference decoder on random valid streams and on random damage
// to them: same bytes, same writes, same success or damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "extract/lzh_decoder.h"
#include "extract/testing/lzh_stream_generator.h"
#include "extract/testing/recording_output.h"
#include "extract/testing/reference_lzh_decoder.h"
#include "platform/bytes.h"

namespace szybki::testing {
namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
  Status status;
  RecordingOutput output;
};

Outcome DecodeReal(const Bytes& block) {
  MemoryStream in;
  EXPECT_TRUE(in.Write(block.data(), static_cast<int32_t>(block.size())));
  in.SetPosition(0);
  Outcome outcome;
  outcome.status = LzhDecodeStream(in, outcome.output);
  return outcome;
}

Outcome DecodeReference(const Bytes& block) {
  Outcome outcome;
  outcome.status = ReferenceLzhDecode(block, outcome.output);
  return outcome;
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
  return real.status.has_value() && reference.status.has_value();
}

TEST(LzhDifferential, RandomValidStreamsDecodeAlike) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Bytes block = RandomLzhBlock(seed, 30000);
    EXPECT_TRUE(ExpectSameOutcome(block, "seed " + std::to_string(seed))) << "a valid stream failed";
  }
}

// Flips bits, cuts the stream or asks for more bytes than it holds.
Bytes Mutate(Bytes block, std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      block.resize(4 + random() % (block.size() - 3));
      break;
    case 1:
      PutLe32(block.data(), GetLe32(block.data()) + 1 + random() % 20000);
      break;
    default:
      for (uint32_t flips = 1 + random() % 3; flips > 0 && block.size() > 4; --flips) {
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
