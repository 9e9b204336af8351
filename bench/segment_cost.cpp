// Prints what the segment maps cost in size on one file: the stream packed at the default level as
// one piece (no independent segments), and as szybki packs it (independent segments and their map).
// An optional second argument sets the segments' size in KiB, for trying others.
#include <cstdio>
#include <cstdlib>

#include "format/segment_map.h"
#include "lzh/lzh_encoder.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace {

using namespace szybki;

// The stream's bytes and those of its map, or -1 on failure.
int64_t PackedBytes(const char* path, int64_t segmentBytes) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(path);
  if (!file) return -1;
  NullOutputStream sink;
  Result<EncodeStats> stats = LzhEncode(**file, EncodeLevel::Default, sink, {}, 0, segmentBytes);
  if (!stats) return -1;
  const int64_t map = stats->segments.empty() ? 0 : static_cast<int64_t>(SegmentMapBytes(stats->segments).size());
  return stats->outputBytes + map;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FILE [SEGMENT_KIB]\n", argv[0]);
    return 2;
  }
  const int64_t segment = argc == 3 ? std::atoll(argv[2]) * 1024 : IndependentSegmentBytes;
  const int64_t whole = PackedBytes(argv[1], 0);
  const int64_t segmented = PackedBytes(argv[1], segment);
  if (whole < 0 || segmented < 0) return 1;
  std::printf("%lld %lld\n", static_cast<long long>(whole), static_cast<long long>(segmented));
  return 0;
}
