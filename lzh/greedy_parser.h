// The parse of the Fast level: at each position the longest match the hash chains offer, taken
// at once (greedy); a literal where there is none worth its bits.
#pragma once

#include <cstdint>
#include <vector>

#include "lzh/input_window.h"
#include "lzh/lz_token.h"
#include "lzh/match_finder.h"

namespace szybki {

// Parses from `position` while it is below `limit` (matches may run past it, up to `matchEnd`, at
// most the end of the window's bytes) and appends the tokens; returns the position after the last
// token.
int64_t ParseGreedy(const InputWindow& window, MatchFinder& finder, int64_t position, int64_t limit, int64_t matchEnd,
                    std::vector<LzToken>& tokens);

// A match of 3 bytes this far back costs more than three literals in a typical block.
inline constexpr int ShortMatchMaxDistance = 1024;

}  // namespace szybki
