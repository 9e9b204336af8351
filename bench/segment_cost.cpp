// Prints what the segment maps cost in size on one file: the stream packed at the default level as
// one piece (no independent segments), and as szybki packs it (independent segments and their map).
// Optional arguments, for trying others: the segments' size in KiB, and the level (fast, default,
// best).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "format/segment_map.h"
#include "lzh/lzh_encoder.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace {

using namespace szybki;

// The stream's bytes and those of its map, or -1 on failure.
int64_t PackedBytes(const char* path, int64_t segmentBytes, EncodeLevel level) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(path);
  if (!file) return -1;
  NullOutputStream sink;
  Result<EncodeStats> stats = LzhEncode(**file, level, sink, {}, 0, segmentBytes);
  if (!stats) return -1;
  const int64_t map = stats->segments.empty() ? 0 : static_cast<int64_t>(SegmentMapBytes(stats->segments).size());
  return stats->outputBytes + map;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FILE [SEGMENT_KIB [fast|default|best]]\n", argv[0]);
    return 2;
  }
  const int64_t segment = argc >= 3 ? std::atoll(argv[2]) * 1024 : IndependentSegmentBytes;
  const std::string name = argc == 4 ? argv[3] : "default";
  const EncodeLevel level = name == "fast"   ? EncodeLevel::Fast
                            : name == "best" ? EncodeLevel::Best
                                             : EncodeLevel::Default;
  const int64_t whole = PackedBytes(argv[1], 0, level);
  const int64_t segmented = PackedBytes(argv[1], segment, level);
  if (whole < 0 || segmented < 0) return 1;
  std::printf("%lld %lld\n", static_cast<long long>(whole), static_cast<long long>(segmented));
  return 0;
}
