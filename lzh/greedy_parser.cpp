// Greedy parsing over the hash chains; see greedy_parser.h.
#include "lzh/greedy_parser.h"

#include <algorithm>

#include "format/lzh_format.h"

namespace szybki {
namespace {

MatchCandidate FindAt(const MatchFinder& finder, int64_t position, int64_t matchEnd) {
  const int room = static_cast<int>(std::min<int64_t>(lzh::MaxMatch, matchEnd - position));
  MatchCandidate m = finder.Longest(position, room);
  // Length 0 tells the caller to emit a literal: 3 bytes at distance 2000 are dropped, 4 bytes
  // there are kept.
  if (m.length == lzh::MinMatch && m.distance > ShortMatchMaxDistance) m.length = 0;
  return m;
}

}  // namespace

// `match` belongs to the current `position` and is looked up before that position is inserted. The
// result may exceed `limit`: a 10-byte match at 98 with limit 100 returns 108.
int64_t ParseGreedy(const InputWindow& window, MatchFinder& finder, int64_t position, int64_t limit, int64_t matchEnd,
                    std::vector<LzToken>& tokens) {
  MatchCandidate match = position < limit ? FindAt(finder, position, matchEnd) : MatchCandidate{};
  while (position < limit) {
    finder.Insert(position);
    if (match.length == 0) {
      tokens.push_back(Literal(*window.At(position)));
      ++position;
      if (position < limit) match = FindAt(finder, position, matchEnd);
      continue;
    }
    tokens.push_back(Match(match.length, match.distance));
    // Enters the positions the match covers, so later searches can find them; it needs `position`
    // before the advance.
    finder.InsertUpTo(position + match.length);
    position += match.length;
    if (position < limit) match = FindAt(finder, position, matchEnd);
  }
  return position;
}

}  // namespace szybki
