// Fuzz target: any bytes through the encoder at every level and back through the decoder. The
// decoded bytes must equal the input, and encoding the same bytes twice must give the same
// stream (installers are reproducible).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "lzh/lzh_decoder.h"
#include "lzh/lzh_encoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "testing/recording_output.h"

namespace {

using namespace szybki;

// The encoder's slowest level must stay far below the 1 s limit under the sanitizers.
constexpr size_t MaxRoundTripBytes = 64 * 1024;

[[noreturn]] void Broken(const char* what, EncodeLevel level) {
  std::fprintf(stderr, "round trip at level %d: %s\n", static_cast<int>(level), what);
  std::abort();
}

std::vector<uint8_t> Decoded(std::span<const uint8_t> bits, size_t size, EncodeLevel level) {
  MemoryStream block;
  uint8_t prefix[4];
  PutLe32(prefix, static_cast<uint32_t>(size));
  if (!block.Write(prefix, 4) || !block.Write(bits.data(), static_cast<int32_t>(bits.size()))) std::abort();
  block.SetPosition(0);
  testing::RecordingOutput out;
  if (!LzhDecodeStream(block, out)) Broken("the decoder refused the encoder's stream", level);
  return out.Bytes();
}

void RoundTrip(std::span<const uint8_t> input, EncodeLevel level) {
  auto first = LzhEncodeBytes(input, level);
  if (!first) Broken("the encoder failed", level);
  auto second = LzhEncodeBytes(input, level);
  if (!second || *second != *first) Broken("two encodings differ", level);
  const std::vector<uint8_t> back = Decoded(*first, input.size(), level);
  if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) Broken("decoded bytes differ", level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MaxRoundTripBytes) return -1;
  for (EncodeLevel level : {EncodeLevel::Fast, EncodeLevel::Default, EncodeLevel::Best}) RoundTrip({data, size}, level);
  return 0;
}
