// Greedy and lazy parsing over the hash chains; see lazy_parser.h.
#include "pack/lazy_parser.h"

#include <algorithm>

#include "format/lzh_format.h"

namespace szybki {
namespace {

// Caps the search at MaxMatch and at the bytes left in the window. Length 0 makes the caller emit
// a literal: a minimum-length match is kept at distance 1024 and dropped at 1025.
MatchCandidate FindAt(const InputWindow& window, const MatchFinder& finder, int64_t position) {
  const int room = static_cast<int>(std::min<int64_t>(lzh::MaxMatch, window.End() - position));
  MatchCandidate m = finder.Longest(position, room);
  if (m.length == lzh::MinMatch && m.distance > ShortMatchMaxDistance) m.length = 0;
  return m;
}

}  // namespace

int64_t ParseLazy(const InputWindow& window, MatchFinder& finder, const LazyParserSettings& settings,
                  int64_t position, int64_t limit, std::vector<LzToken>& tokens) {
  const int64_t end = window.End();
  MatchCandidate match = position < limit ? FindAt(window, finder, position) : MatchCandidate{};
  while (position < limit) {
    // Goes in before the look-ahead, so the search at position + 1 can find a match that starts
    // here.
    finder.Insert(position);
    if (match.length == 0) {
      tokens.push_back(Literal(*window.At(position)));
      ++position;
      if (position < limit) match = FindAt(window, finder, position);
      continue;
    }
    // Bounded by end, not limit. With length 5 here and 6 at the next byte, this byte becomes a
    // literal and the 6 the current match; equal lengths keep the earlier one.
    if (settings.lazy && match.length < settings.goodLength && position + 1 < end) {
      const MatchCandidate next = FindAt(window, finder, position + 1);
      if (next.length > match.length) {
        tokens.push_back(Literal(*window.At(position)));
        ++position;
        match = next;
        continue;
      }
    }
    tokens.push_back(Match(match.length, match.distance));
    finder.InsertUpTo(position + match.length);
    position += match.length;
    if (position < limit) match = FindAt(window, finder, position);
  }
  return position;
}

}  // namespace szybki
