// The segment map: rows, count, CRC-32 and magic at the PackedBlock's end, read from the end.
#include "format/segment_map.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/crc32.h"
#include "format/payload_format.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

// Whether the rows describe segments of this stream and file (format/payload_format.h).
bool HoldsTogether(const std::vector<SegmentStart>& starts, int32_t streamBytes, int32_t unpackedSize) {
  // Starts at bit 0 and output 0, where the first segment begins. That segment has no row, so the
  // first row is measured against it: a bit offset of 0 or a negative output fails here.
  SegmentStart previous;
  for (const SegmentStart& start : starts) {
    // The difference is taken in 64 bits because an output read from the file may be near
    // INT32_MIN, where a 32-bit subtraction would overflow.
    if (start.bit <= previous.bit || int64_t{start.output} - previous.output < SegmentMinimumBytes) return false;
    previous = start;
  }
  // Both columns rise, so bounding the last row bounds them all. For a stream of 5000 bytes, bit
  // 39999 passes and 40000 does not. The last segment only has to hold one byte; the minimum is
  // not asked of it.
  return previous.bit < int64_t{streamBytes} * 8 && previous.output < unpackedSize;
}

// Three outcomes: an error when the seek or read fails, false when fewer than n bytes came, true
// when `to` is full. ReadSegmentMap passes on the first and takes the second as "no map".
Result<bool> ReadAt(InputFile& file, int64_t offset, uint8_t* to, int32_t n) {
  if (Status seek = file.Seek(offset); !seek) return std::unexpected(seek.error());
  Result<int32_t> got = file.Read(to, n);
  if (!got) return std::unexpected(got.error());
  return *got == n;
}

}  // namespace

std::vector<uint8_t> SegmentMapBytes(std::span<const SegmentStart> starts) {
  std::vector<uint8_t> bytes(starts.size() * SegmentRowSize + SegmentMapTrailerSize);
  uint8_t* row = bytes.data();
  for (const SegmentStart& start : starts) {
    PutLe64(row, static_cast<uint64_t>(start.bit));
    PutLe32(row + SegmentRowOutputOffset, static_cast<uint32_t>(start.output));
    row += SegmentRowSize;
  }
  PutLe32(row, static_cast<uint32_t>(starts.size()));
  // `row` stands past the last row by now, so the CRC covers the rows and the 4 bytes of the
  // count, but not itself or the magic.
  PutLe32(row + 4, Crc32Of(std::span(bytes.data(), static_cast<size_t>(row + 4 - bytes.data()))));
  std::memcpy(row + 8, SegmentMapMagic.data(), SegmentMapMagic.size());
  return bytes;
}

Result<SegmentMap> ReadSegmentMap(InputFile& file, const ArchiveEntry& entry) {
  const int32_t block = entry.packedSize - PackedBlockPrefixSize;
  SegmentMap whole{std::max(block, 0), {}};
  // The block must have room for the trailer, one row and at least one byte of stream.
  if (block <= SegmentMapTrailerSize + SegmentRowSize || entry.unpackedSize < 2 * SegmentMinimumBytes) return whole;
  const int64_t end = entry.BlockOffset() + entry.packedSize;
  std::array<uint8_t, SegmentMapTrailerSize> trailer{};
  Result<bool> read = ReadAt(file, end - SegmentMapTrailerSize, trailer.data(), SegmentMapTrailerSize);
  if (!read) return std::unexpected(read.error());
  if (!*read || std::memcmp(trailer.data() + 8, SegmentMapMagic.data(), SegmentMapMagic.size()) != 0) return whole;
  const uint32_t count = GetLe32(trailer.data());
  // Computed in 64 bits: the count is still unchecked and may be as large as 2^32 - 1.
  const int64_t mapBytes = int64_t{count} * SegmentRowSize + SegmentMapTrailerSize;
  // Bounds the count before it sizes the buffer, as the CRC can only be checked once the rows are
  // read. A map as long as the block is refused too, since it would leave no stream.
  if (count == 0 || count > static_cast<uint32_t>(entry.unpackedSize / SegmentMinimumBytes) || mapBytes >= block)
    return whole;
  // The 4 extra bytes are the count, read again behind the rows so that the CRC runs over one
  // piece.
  std::vector<uint8_t> rows(static_cast<size_t>(count) * SegmentRowSize + 4);
  read = ReadAt(file, end - mapBytes, rows.data(), static_cast<int32_t>(rows.size()));
  if (!read) return std::unexpected(read.error());
  if (!*read || Crc32Of(rows) != GetLe32(trailer.data() + 4)) return whole;
  SegmentMap map{static_cast<int32_t>(block - mapBytes), std::vector<SegmentStart>(count)};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = rows.data() + size_t{i} * SegmentRowSize;
    const uint64_t bit = GetLe64(row);
    // A bit offset that does not fit int64_t becomes 0, which HoldsTogether refuses in any row.
    map.starts[i] = {bit > INT64_MAX ? 0 : static_cast<int64_t>(bit), GetLeI32(row + SegmentRowOutputOffset)};
  }
  return HoldsTogether(map.starts, map.streamBytes, entry.unpackedSize) ? map : whole;
}

}  // namespace szybki
