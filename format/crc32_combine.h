// Joining two CRC-32s: the CRC of A followed by B from the CRCs of A and of B and B's length.
// The builder streams a block to the file and learns what comes before it (its size prefix,
// the tag's unpacked CRC) only at the end; this gives the tag's packed CRC without a second pass.
#pragma once

#include <cstdint>

namespace szybki {

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, int64_t lengthB);

}  // namespace szybki
