// Fuzz target: any bytes as one PackedBlock through LzhDecodeStream. The decoder must return
// (done or an error), never crash, read out of bounds or overflow; its output is capped so that
// a valid bomb stays fast.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "lzh/lzh_decoder.h"
#include "platform/memory_stream.h"
#include "testing/recording_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace szybki;
  if (size > fuzz::MaxInputBytes) return -1;
  MemoryStream packed;
  if (!packed.Write(data, static_cast<int32_t>(size))) return 0;
  packed.SetPosition(0);
  testing::RecordingOutput output(fuzz::MaxOutputWrites);
  (void)LzhDecodeStream(packed, output);
  return 0;
}
