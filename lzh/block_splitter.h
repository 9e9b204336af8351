// Chooses block boundaries by cost: a block pays for its head (the three codes) and gains by
// codes fitted to its own symbols, so a run of tokens is split where two blocks together cost
// fewer bits than one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/lzh_format.h"
#include "lzh/lz_token.h"

namespace szybki {

// The format allows 65536 codes in a block, sent as a block size of 0. Peer decoders (lhasa,
// 7-Zip) misread that 0, so our blocks stop one short and the field is never 0.
inline constexpr uint32_t MaxBlockTokens = lzh::MaxBlockCodes - 1;

struct SplitSettings {
  uint32_t granularity;  // boundaries fall on multiples of this many tokens (or the end)
  int candidates;        // split points tried per range: 1 tries the middle only
};

// The token counts of consecutive blocks covering all of `tokens`.
std::vector<uint32_t> ChooseBlocks(std::span<const LzToken> tokens, const SplitSettings& settings);

}  // namespace szybki
