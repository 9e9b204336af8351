// The segment map at a block's end: written and read back, and every map that does not hold
// together read as none, so that the entry is decoded whole.
#include "format/segment_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "format/payload_format.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"

namespace szybki {
namespace {

constexpr int32_t Stream = 5000;  // bytes of the stream before the map
constexpr int32_t Unpacked = 4 * SegmentMinimumBytes;

const std::vector<SegmentStart> Starts = {{1000, SegmentMinimumBytes}, {2 * 8000 + 3, 3 * SegmentMinimumBytes}};

// A record's room, then the block: the size prefix, `stream` bytes and `map`.
struct Block {
  std::vector<uint8_t> bytes;
  ArchiveEntry entry{"a.bin", 0, 0, Unpacked};

  Block(const std::vector<uint8_t>& map, int32_t stream = Stream)
      : bytes(static_cast<size_t>(EntryRecordSize + PackedBlockPrefixSize + stream) + map.size(), 0x5A) {
    PutLe32(bytes.data() + EntryRecordSize, Unpacked);
    std::copy(map.begin(), map.end(), bytes.end() - static_cast<ptrdiff_t>(map.size()));
    entry.packedSize = static_cast<int32_t>(bytes.size()) - EntryRecordSize;
  }
  SegmentMap Read() {
    MemoryInputFile file(bytes);
    Result<SegmentMap> map = ReadSegmentMap(file, entry);
    EXPECT_TRUE(map.has_value());
    return map ? *map : SegmentMap{};
  }
};

TEST(SegmentMapTest, RoundTripsTheStartsAndTheStreamsLength) {
  Block block(SegmentMapBytes(Starts));
  const SegmentMap map = block.Read();
  EXPECT_EQ(map.streamBytes, Stream);
  EXPECT_EQ(map.starts, Starts);
}

TEST(SegmentMapTest, ABlockWithoutAMapIsAllStream) {
  Block block({});
  const SegmentMap map = block.Read();
  EXPECT_EQ(map.streamBytes, Stream);
  EXPECT_TRUE(map.starts.empty());
}

// A map written whole, its CRC-32 matching: only the rule in question refuses it.
std::vector<uint8_t> MapOf(std::vector<SegmentStart> starts) { return SegmentMapBytes(starts); }

TEST(SegmentMapTest, AMapThatDoesNotHoldTogetherIsNone) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> map;
    int32_t stream = Stream;
  };
  const Case cases[] = {
      {"a changed row",
       [] {
         std::vector<uint8_t> map = SegmentMapBytes(Starts);
         map[0] ^= 1;
         return map;
       }},
      {"no rows", [] { return MapOf({}); }},
      {"a count past the block and the segments the file has room for",
       [] {
         std::vector<uint8_t> map = SegmentMapBytes(Starts);
         PutLe32(map.data() + map.size() - SegmentMapTrailerSize, 1000);
         return map;
       }},
      {"a first bit offset of 0",
       [] {
         return MapOf({{0, SegmentMinimumBytes}});
       }},
      {"bit offsets that do not increase",
       [] {
         return MapOf({{1000, SegmentMinimumBytes}, {1000, 3 * SegmentMinimumBytes}});
       }},
      {"output offsets that do not increase",
       [] {
         return MapOf({{1000, 2 * SegmentMinimumBytes}, {2000, 2 * SegmentMinimumBytes}});
       }},
      {"a bit offset past the stream",
       [] {
         return MapOf({{int64_t{Stream} * 8, SegmentMinimumBytes}});
       }},
      {"a bit offset of 2^63 or more",
       [] {
         return MapOf({{-1, SegmentMinimumBytes}});
       }},
      {"an output offset past the file",
       [] {
         return MapOf({{1000, Unpacked}});
       }},
      {"a negative output offset",
       [] {
         return MapOf({{1000, -SegmentMinimumBytes}});
       }},
      {"a segment below the least",
       [] {
         return MapOf({{1000, SegmentMinimumBytes - 1}});
       }},
      {"a middle segment below the least",
       [] {
         return MapOf({{1000, SegmentMinimumBytes}, {2000, 2 * SegmentMinimumBytes - 1}});
       }},
      {"no stream before it",
       [] {
         return MapOf({{8, SegmentMinimumBytes}});
       },
       0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> map = c.map();
    Block block(map, c.stream);
    const SegmentMap read = block.Read();
    EXPECT_TRUE(read.starts.empty()) << c.what;
    EXPECT_EQ(read.streamBytes, c.stream + static_cast<int32_t>(map.size())) << c.what;
  }
}

// A small file cannot have two segments: its block's end is never looked at.
TEST(SegmentMapTest, AFileBelowTwoSegmentsHasNone) {
  Block block(MapOf({{1000, SegmentMinimumBytes}}));
  block.entry.unpackedSize = 2 * SegmentMinimumBytes - 1;
  EXPECT_TRUE(block.Read().starts.empty());
}

}  // namespace
}  // namespace szybki
