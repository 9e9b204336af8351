// The segment map at the end of a large entry's PackedBlock (layout in format/payload_format.h):
// where each segment of the stream starts, in its bits and in the file's bytes. The builder writes
// it; szybki reads it to decode an entry's segments side by side. The installer never reads it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/archive_index.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

struct SegmentStart {
  int64_t bit = 0;     // of its first block head, from the stream's first bit
  int32_t output = 0;  // its first byte in the unpacked file
  bool operator==(const SegmentStart&) const = default;
};

// The map of the segments after the first, as the builder appends it to the stream.
std::vector<uint8_t> SegmentMapBytes(std::span<const SegmentStart> starts);

struct SegmentMap {
  int32_t streamBytes = 0;           // the bit stream's length, the map left out
  std::vector<SegmentStart> starts;  // the segments after the first; empty: the stream is one piece
};

// The map of the entry's PackedBlock in `file`. A block without one, or with one that does not
// hold together, gives no starts and the whole rest of the block as the stream; only a failed read
// is an error. Bounded: at most one row per SegmentMinimumBytes of output is read.
Result<SegmentMap> ReadSegmentMap(InputFile& file, const ArchiveEntry& entry);

}  // namespace szybki
