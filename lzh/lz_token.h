// The encoder's intermediate form: the LZ77 parse as tokens (a literal byte or a match), their
// -lh5- symbols, and the symbol counts of a run of tokens, from which a block's codes are built.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "format/lzh_format.h"

namespace szybki {

// length 0: a literal, `value` is the byte. length 3..256: a match, `value` is distance - 1.
struct LzToken {
  uint16_t length;
  uint16_t value;
};

inline LzToken Literal(uint8_t byte) { return {0, byte}; }
inline LzToken Match(int length, int distance) {
  return {static_cast<uint16_t>(length), static_cast<uint16_t>(distance - 1)};
}

// Literal/length symbol: the byte, or 253 + length for a match.
inline int LiteralSymbol(LzToken t) { return t.length == 0 ? t.value : t.length + 253; }
inline int MatchSymbol(int length) { return length + 253; }
// Position symbol of distance - 1: its bit length, which also sets the extra bits (symbol - 1).
inline int PositionSymbol(uint32_t distanceMinus1) { return std::bit_width(distanceMinus1); }
inline int PositionExtraBits(int symbol) { return symbol > 1 ? symbol - 1 : 0; }

// Symbol counts of a run of tokens; `extraBits` are the distance bits outside the codes.
struct BlockStats {
  std::array<uint32_t, lzh::LiteralSymbols> literal{};
  std::array<uint32_t, lzh::PositionSymbols> position{};
  uint64_t extraBits = 0;
  uint32_t tokens = 0;

  void Add(LzToken t) {
    ++tokens;
    ++literal[LiteralSymbol(t)];
    if (t.length == 0) return;
    const int symbol = PositionSymbol(t.value);
    ++position[symbol];
    extraBits += PositionExtraBits(symbol);
  }
  // The counts of the tokens between two snapshots of one running count.
  static BlockStats Difference(const BlockStats& later, const BlockStats& earlier) {
    BlockStats d;
    for (size_t i = 0; i < d.literal.size(); ++i) d.literal[i] = later.literal[i] - earlier.literal[i];
    for (size_t i = 0; i < d.position.size(); ++i) d.position[i] = later.position[i] - earlier.position[i];
    d.extraBits = later.extraBits - earlier.extraBits;
    d.tokens = later.tokens - earlier.tokens;
    return d;
  }
};

}  // namespace szybki
