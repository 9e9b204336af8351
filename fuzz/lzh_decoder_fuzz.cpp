// Fuzz target: any bytes as one PackedBlock through LzhDecodeStream. The decoder must return
// (done or an error), never crash, read out of bounds or overflow; its output is capped so that
// a valid bomb stays fast. The same stream then goes through LzhDecodeSegment: as one segment from
// its first bit it must give exactly what the whole decoder gave (bytes, success, message), and
// as a segment of bounds taken from its own first bytes it must return too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_limits.h"
#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"
#include "testing/recording_output.h"

namespace {

using namespace szybki;

Status DecodeAsSegment(const uint8_t* data, size_t size, const LzhSegment& segment, testing::RecordingOutput& out) {
  MemoryInputFile stream({data + 4, size - 4});
  return LzhDecodeSegment(stream, static_cast<int32_t>(size - 4), segment, out);
}

void CheckSameAsWhole(const uint8_t* data, size_t size, const Status& whole, const testing::RecordingOutput& out) {
  testing::RecordingOutput segmentOut(fuzz::MaxOutputWrites);
  const Status segment = DecodeAsSegment(data, size, {0, -1, GetLeI32(data)}, segmentOut);
  const bool same = segment.has_value() == whole.has_value() && segmentOut.Bytes() == out.Bytes() &&
                    (whole || segment.error().message == whole.error().message);
  if (same) return;
  std::fprintf(stderr, "the stream as one segment decoded otherwise than whole\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::MaxInputBytes) return -1;
  MemoryStream packed;
  if (!packed.Write(data, static_cast<int32_t>(size))) return 0;
  packed.SetPosition(0);
  testing::RecordingOutput output(fuzz::MaxOutputWrites);
  const Status whole = LzhDecodeStream(packed, output);
  if (size <= 8 || GetLeI32(data) <= 0) return 0;
  CheckSameAsWhole(data, size, whole, output);
  const int64_t streamBits = static_cast<int64_t>(size - 4) * 8;
  const int64_t start = GetLe16(data + 4) % streamBits;
  const int64_t end = (data[6] & 1) != 0 ? -1 : start + 1 + GetLe16(data + 7);
  testing::RecordingOutput segmentOut(fuzz::MaxOutputWrites);
  (void)DecodeAsSegment(data, size, {start, end, GetLeI32(data)}, segmentOut);
  return 0;
}
