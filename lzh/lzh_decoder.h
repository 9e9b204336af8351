// The -lh5- decoder: turns one PackedBlock (4-byte UnpackedSize, then the bit stream) into the
// file's bytes, written to the output in pieces of 8192 bytes (the last one shorter). Reentrant:
// each call keeps its whole state on its own stack and shares nothing, so calls may run at once
// on different streams.
#pragma once

#include <cstdint>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "platform/output_stream.h"

namespace szybki {

// Decodes the PackedBlock of packedSize bytes that starts at the file's position into
// outputFile. The block is read through one fixed buffer (format/bounded_reader.h), never past
// its end, so memory stays bounded whatever its size. Damaged data (bad code lengths, a stream
// that ends early, a block shorter than its prefix, a file that ends inside the block) is a
// Damaged error, a failed read the file's I/O error, a write the output does not take whole the
// output's I/O error; no byte decoded from bits past the stream's end or past a failed read
// reaches the output. The file is left where the read-ahead stopped; nothing is closed.
Status LzhDecodeStream(InputFile& packedFile, int32_t packedSize, OutputStream& outputFile);

// The same for a PackedBlock in memory, from the stream's position to its end; the position is
// left where the read-ahead stopped.
Status LzhDecodeStream(MemoryStream& packedStream, OutputStream& outputFile);

// One segment of a stream that the encoder made independent (format/segment_map.h): it starts
// with a block head at `startBit` and ends `outputBytes` later, at the block head that starts the
// next segment at `endBit` (-1: the stream's last segment, ending wherever its bytes do).
struct LzhSegment {
  int64_t startBit = 0;
  int64_t endBit = -1;
  int32_t outputBytes = 0;
};

// Decodes one segment of the stream of `streamBytes` bytes that starts at the file's position,
// with an empty window, reading only the segment's own bytes. Besides LzhDecodeStream's damage, a
// segment is damaged when a match reaches back before its first byte (unless it starts the
// stream) or it does not end exactly where `endBit` says, at the end of a block and a match: so
// segments that decode give exactly the bytes the whole stream gives there.
Status LzhDecodeSegment(InputFile& packedFile, int32_t streamBytes, const LzhSegment& segment,
                        OutputStream& outputFile);

}  // namespace szybki
