// Fuzz target: the real decoder against the plain reference decoder. On every input both must
// agree on the bytes, on the size of every write and on whether (and how) decoding failed. The
// first byte picks the input: even, the rest is a PackedBlock as it stands; odd, the rest seeds
// the generator of valid streams, so the comparison also covers long, valid, many-block files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "testing/lzh_stream_generator.h"
#include "testing/recording_output.h"
#include "testing/reference_lzh_decoder.h"

namespace {

using namespace szybki;

std::vector<uint8_t> BlockFrom(std::span<const uint8_t> input) {
  const bool generated = !input.empty() && (input[0] & 1) != 0;
  if (!input.empty()) input = input.subspan(1);
  if (!generated) return {input.begin(), input.end()};
  uint8_t seed[6] = {};
  for (size_t i = 0; i < input.size() && i < sizeof seed; ++i) seed[i] = input[i];
  const int maxOutput = 1 + (GetLe16(seed + 4) & 0x0FFF) * 4;  // up to 16 KiB: past a chunk and a window, fast
  return testing::RandomLzhBlock(GetLe32(seed), maxOutput);
}

[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "decoders disagree: %s\n", what);
  std::abort();
}

void Compare(const Status& real, const testing::RecordingOutput& realOut, const Status& reference,
             const testing::RecordingOutput& referenceOut) {
  if (real.has_value() != reference.has_value())
    Disagree(real ? "only the reference fails" : "only the real decoder fails");
  if (!real && real.error().kind != reference.error().kind) Disagree("error kinds differ");
  if (realOut.Writes() != referenceOut.Writes()) Disagree("write sizes differ");
  if (realOut.Bytes() != referenceOut.Bytes()) Disagree("bytes differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::MaxInputBytes) return -1;
  const std::vector<uint8_t> block = BlockFrom({data, size});
  MemoryStream packed;
  if (!packed.Write(block.data(), static_cast<int32_t>(block.size()))) return 0;
  packed.SetPosition(0);
  testing::RecordingOutput realOut(fuzz::MaxOutputWrites), referenceOut(fuzz::MaxOutputWrites);
  const Status real = LzhDecodeStream(packed, realOut);
  const Status reference = testing::ReferenceLzhDecode(block, referenceOut);
  Compare(real, realOut, reference, referenceOut);
  return 0;
}
