// The parse of the Fast and Default levels: at each position the longest match in the window,
// taken at once (greedy) or only when the next position offers no longer one (lazy).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/input_window.h"
#include "pack/lz_token.h"
#include "pack/match_finder.h"

namespace szybki {

struct LazyParserSettings {
  bool lazy;         // look one position ahead before taking a match
  int goodLength;    // a match this long is taken without looking ahead
};

// Parses from `position` while it is below `limit` (matches may run past it, up to the end of
// the window's bytes) and appends the tokens; returns the position after the last token.
int64_t ParseLazy(const InputWindow& window, MatchFinder& finder, const LazyParserSettings& settings,
                  int64_t position, int64_t limit, std::vector<LzToken>& tokens);

// A match of 3 bytes this far back costs more than three literals in a typical block.
inline constexpr int ShortMatchMaxDistance = 1024;

}  // namespace szybki
