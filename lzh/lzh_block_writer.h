// Writes one -lh5- block: its head (block size and the three codes' lengths, coded the way the
// decoder reads them) and its tokens. Also prices a block exactly, which is how the encoder
// chooses block boundaries.
#pragma once

#include <cstdint>
#include <span>

#include "lzh/bit_writer.h"
#include "lzh/huffman.h"
#include "lzh/lz_token.h"

namespace szybki {

struct BlockCodes {
  HuffmanCode literal;   // 510 literal/length symbols
  HuffmanCode position;  // 14 position symbols
};

BlockCodes CodesFor(const BlockStats& stats);

// Head of a block of tokenCount codes (1 to 65536).
void WriteBlockHead(BitWriter& out, const BlockCodes& codes, uint32_t tokenCount);
void WriteBlockTokens(BitWriter& out, const BlockCodes& codes, std::span<const LzToken> tokens);

// Exact size in bits of the block these counts describe, head included.
int64_t BlockBits(const BlockStats& stats);

}  // namespace szybki
