// The -lh5- encoder: LZ77 over the 8192-byte window, coded in blocks with their own canonical
// Huffman codes, exactly the bit stream that lzh/lzh_decoder.h reads. It streams: the input
// is taken in segments with the window's history carried over, so memory does not grow with the
// size of a file, and the same input gives the same bytes on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "format/segment_map.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

// Fast: greedy matching over short hash chains. Default: one shortest-path pass over each
// segment (lzh/optimal_parser.h), priced by the symbol counts of a greedy parse. Best: near-optimal
// parsing over matches searched along 4-byte chains, two passes over the segment and two over
// each block priced by its own codes, with block boundaries chosen by cost.
enum class EncodeLevel { Fast, Default, Best };

// Input bytes between the starts of the segments a large file is decoded in side by side. Each
// begins a block and no match reaches back before it, which costs a little compression there.
inline constexpr int64_t IndependentSegmentBytes = int64_t{1} << 20;

struct EncodeStats {
  int64_t inputBytes = 0;
  int64_t outputBytes = 0;
  // Where the independent segments after the first start, for the entry's segment map
  // (format/segment_map.h); empty when the input is a single one.
  std::vector<SegmentStart> segments;
};

// Compresses everything `input` delivers from its position to its end into an -lh5- bit stream
// (no 4-byte size prefix: the caller writes UnpackedSize) and writes it to `output` as it goes.
// Memory stays bounded whatever the input size. `progress`, when set, is called with the input
// bytes consumed so far (for progress bars). The default and best levels parse segments of the
// input on up to `threads` threads (0: as many as the machine has, up to 8); the bytes written
// are the same for every thread count. An independent segment starts every `segmentBytes` of
// input (a multiple of 128 KiB; 0: none).
Result<EncodeStats> LzhEncode(InputFile& input, EncodeLevel level, OutputStream& output,
                              const std::function<void(int64_t)>& progress = {}, int threads = 0,
                              int64_t segmentBytes = IndependentSegmentBytes);

// Convenience for tests and small data.
Result<std::vector<uint8_t>> LzhEncodeBytes(std::span<const uint8_t> data, EncodeLevel level, int threads = 0);

}  // namespace szybki
