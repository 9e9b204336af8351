// A second -lh5- decoder, written for plainness rather than speed, as the oracle of the tests:
// it reads one bit at a time, walks an explicit code tree and keeps the whole output as history.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki::testing {

// Decodes a whole PackedBlock (4-byte UnpackedSize, then the bit stream) and writes the file in
// pieces of 8192 bytes, the last one shorter, as the real decoder does. Damaged when the block
// needs a bit past its end or breaks a rule of the format; a piece in which the damage shows is
// not written. Matches that reach before the file's first byte copy zeros. bitsReadBy (when
// given) receives, for each byte of the file, how many bits of the stream had been read when it
// was produced: the bits that the file's first k bytes take are bitsReadBy[k - 1]. symbols (when
// given) is increased by the literals and matches decoded: the format's work per byte, which the
// benchmarks print beside the decoder's speed.
Status ReferenceLzhDecode(std::span<const uint8_t> packedBlock, OutputStream& output,
                          std::vector<int64_t>* bitsReadBy = nullptr, int64_t* symbols = nullptr);

}  // namespace szybki::testing
