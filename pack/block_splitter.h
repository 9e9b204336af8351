// Chooses block boundaries by cost: a block pays for its head (the three codes) and gains by
// codes fitted to its own symbols, so a run of tokens is split where two blocks together cost
// fewer bits than one. Blocks never exceed the format's 65536 codes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pack/lz_token.h"

namespace szybki {

struct SplitSettings {
  uint32_t granularity;  // boundaries fall on multiples of this many tokens (or the end)
  int candidates;        // split points tried per range: 1 tries the middle only
};

// The token counts of consecutive blocks covering all of `tokens`.
std::vector<uint32_t> ChooseBlocks(std::span<const LzToken> tokens, const SplitSettings& settings);

}  // namespace szybki
