// A second -lh5- decoder, written for plainness rather than speed, as the oracle of the tests:
// it reads one bit at a time, walks an explicit code tree and keeps the whole output as history.
#pragma once

#include <cstdint>
#include <span>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki::testing {

// Decodes a whole PackedBlock (4-byte UnpackedSize, then the bit stream) and writes the file in
// pieces of 8192 bytes, the last one shorter, as the real decoder does. Damaged when the block
// needs a bit past its end or breaks a rule of the format; a piece in which the damage shows is
// not written. Matches that reach before the file's first byte copy zeros. On success, bitsRead
// (when given) receives the number of bits of the stream that the file took.
Status ReferenceLzhDecode(std::span<const uint8_t> packedBlock, OutputStream& output, int64_t* bitsRead = nullptr);

}  // namespace szybki::testing
