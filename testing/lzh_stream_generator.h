// Random valid -lh5- streams for differential tests: random complete canonical codes (single-
// symbol codes too), random block sizes up to 65536, literals and matches of every length and
// distance, zero runs in each of their forms.
#pragma once

#include <cstdint>
#include <vector>

namespace szybki::testing {

// A whole PackedBlock: the 4-byte UnpackedSize, then the bit stream. The same seed gives the
// same block on every platform. maxOutput bounds the bytes the blocks produce; UnpackedSize is
// sometimes less than that, so that decoding stops inside a block or a match.
std::vector<uint8_t> RandomLzhBlock(uint32_t seed, int maxOutput);

}  // namespace szybki::testing
