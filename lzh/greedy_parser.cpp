// Greedy parsing over the hash chains; see greedy_parser.h.
#include "lzh/greedy_parser.h"

#include <algorithm>

#include "format/lzh_format.h"

namespace szybki {
namespace {

MatchCandidate FindAt(const InputWindow& window, const MatchFinder& finder, int64_t position) {
  const int room = static_cast<int>(std::min<int64_t>(lzh::MaxMatch, window.End() - position));
  MatchCandidate m = finder.Longest(position, room);
  if (m.length == lzh::MinMatch && m.distance > ShortMatchMaxDistance) m.length = 0;
  return m;
}

}  // namespace

int64_t ParseGreedy(const InputWindow& window, MatchFinder& finder, int64_t position, int64_t limit,
                    std::vector<LzToken>& tokens) {
  MatchCandidate match = position < limit ? FindAt(window, finder, position) : MatchCandidate{};
  while (position < limit) {
    finder.Insert(position);
    if (match.length == 0) {
      tokens.push_back(Literal(*window.At(position)));
      ++position;
      if (position < limit) match = FindAt(window, finder, position);
      continue;
    }
    tokens.push_back(Match(match.length, match.distance));
    finder.InsertUpTo(position + match.length);
    position += match.length;
    if (position < limit) match = FindAt(window, finder, position);
  }
  return position;
}

}  // namespace szybki
