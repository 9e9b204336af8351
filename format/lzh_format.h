// Constants of the -lh5- compression method, shared by the decoder and the encoder.
//
// Format notes. The bit stream is read most significant bit first. It is one block after another:
//   16 bits   block size: literal/length codes in the block (0 means 65536)
//   5 bits    count of code-length-code lengths (0: 5 more bits give the only symbol), then the
//             lengths as short lengths (3 bits 0..6; 7 and up as 111 then one 1-bit per extra, a
//             0-bit ending), with a 2-bit zero run after the third length
//   9 bits    count of literal/length lengths (0: 9 more bits give the only symbol), then the
//             lengths coded with the code-length code: 0 one zero, 1 + 4 bits 3..18 zeros,
//             2 + 9 bits 20..531 zeros, 3..18 a length of 1..16
//   4 bits    count of position lengths (0: 4 more bits give the only symbol), short lengths,
//             no zero run
//   codes     literal/length symbol; after a match (256+) its position symbol j and, for j >= 2,
//             j-1 extra bits: distance - 1 = 2^(j-1) + extra (j = 0: 0, j = 1: 1)
// Codes are canonical: increasing length, then increasing symbol, the first code all zeros.
#pragma once

#include <cstdint>

namespace szybki::lzh {

inline constexpr int WindowSize = 8192;
inline constexpr int WindowMask = WindowSize - 1;
inline constexpr int MinMatch = 3;
inline constexpr int MaxMatch = 256;
inline constexpr int LiteralSymbols = 510;  // 0..255 bytes, 256..509 match length - 253
inline constexpr int CodeLengthSymbols = 19;
inline constexpr int PositionSymbols = 14;
inline constexpr int MaxCodeLength = 16;
inline constexpr int LiteralTableBits = 12;
inline constexpr int ShortTableBits = 8;
inline constexpr int TreeNodes = 2 * LiteralSymbols - 1;  // 1019 child entries
inline constexpr int CodeLengthCountBits = 5;
inline constexpr int LiteralCountBits = 9;
inline constexpr int PositionCountBits = 4;
inline constexpr int CodeLengthZeroRunIndex = 3;
inline constexpr int MaxBlockCodes = 65536;

static_assert(MaxMatch - MinMatch + 1 + 256 == LiteralSymbols);

}  // namespace szybki::lzh
