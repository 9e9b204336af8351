// Shortest-path parsing; see optimal_parser.h. Each length is priced with the cheapest of the
// collected distances that reach it: mostly the nearest, which needs the fewest extra bits, but
// a farther distance class may have the shorter code.
#include "lzh/optimal_parser.h"

#include <algorithm>
#include <limits>

#include "format/lzh_format.h"
#include "lzh/fixed_log2.h"
#include "lzh/greedy_parser.h"

namespace szybki {
namespace {

constexpr int MatchesPerPosition = 16;
static_assert(MatchesPerPosition >= lzh::PositionSymbols, "room for a match of every distance class");
// Prices are in sixteenths of a bit: a symbol's price is its information content under the
// previous pass's counts, which steers the next pass more smoothly than whole code lengths do.
constexpr int PriceFractionBits = 4;

// Prices of n symbols from their counts; a symbol the pass did not use costs a bit more than the
// rarest one could.
void PriceSymbols(const uint32_t* counts, int n, uint32_t* prices) {
  uint32_t total = 0;
  for (int s = 0; s < n; ++s) total += counts[s];
  const uint32_t logTotal = FixedLog2(std::max<uint32_t>(total, 1));
  constexpr uint32_t half = 1u << (FixedLog2FractionBits - PriceFractionBits - 1);
  for (int s = 0; s < n; ++s) {
    const uint32_t bits = counts[s] > 0 ? logTotal - FixedLog2(counts[s]) : logTotal + (1u << FixedLog2FractionBits);
    prices[s] = (bits + half) >> (FixedLog2FractionBits - PriceFractionBits);
  }
}

// A step as one 32-bit word (length in the low half, value in the high), so the relaxing loop
// selects it with the same operations as the cost.
uint32_t PackedStep(LzToken t) { return uint32_t{t.value} << 16 | t.length; }
LzToken UnpackedStep(uint32_t step) {
  return {static_cast<uint16_t>(step & 0xFFFF), static_cast<uint16_t>(step >> 16)};
}

BlockStats StatsOf(const std::vector<LzToken>& tokens) {
  BlockStats stats;
  for (const LzToken t : tokens) stats.Add(t);
  return stats;
}

int LongestOf(const MatchCandidate* first, const MatchCandidate* last) {
  int longest = 0;
  for (; first != last; ++first) longest = std::max<int>(longest, first->length);
  return longest;
}

// The longest length that one of the nearer matches 0..k-1 reaches at no more than match k's
// distance price: match k need not try the lengths up to it.
int ReachedForLess(const MatchCandidate* matches, const uint32_t* price, uint32_t k) {
  int reached = lzh::MinMatch - 1;
  for (uint32_t j = 0; j < k; ++j) {
    if (price[j] <= price[k]) reached = std::max<int>(reached, matches[j].length);
  }
  return reached;
}

}  // namespace

OptimalParser::OptimalParser(const InputWindow& window, MatchFinder& finder, const OptimalParserSettings& settings)
    : window_(window), finder_(finder), settings_(settings) {}

OptimalParser::Prices OptimalParser::PricesFor(const BlockStats& stats) {
  Prices prices;
  PriceSymbols(stats.literal.data(), lzh::LiteralSymbols, prices.literal);
  PriceSymbols(stats.position.data(), lzh::PositionSymbols, prices.position);
  for (int s = 0; s < lzh::PositionSymbols; ++s) {
    prices.position[s] += static_cast<uint32_t>(PositionExtraBits(s)) << PriceFractionBits;
  }
  return prices;
}

void OptimalParser::CollectMatches(int64_t start, int64_t end) {
  start_ = start;
  matches_.clear();
  matchSymbol_.clear();
  firstMatch_.assign(1, 0);
  MatchCandidate found[MatchesPerPosition];
  int64_t skipUntil = start;
  finder_.InsertUpTo(start);
  for (int64_t p = start; p < end; ++p) {
    if (p >= skipUntil) {
      const int room = static_cast<int>(std::min<int64_t>(lzh::MaxMatch, end - p));
      const int n = settings_.search == MatchSearch::ByClass ? finder_.AllByClass(p, room, found)
                    : settings_.search == MatchSearch::Deep  ? finder_.Deep(p, room, found, MatchesPerPosition)
                                                             : finder_.All(p, room, found, MatchesPerPosition);
      matches_.insert(matches_.end(), found, found + n);
      for (int k = 0; k < n; ++k) matchSymbol_.push_back(static_cast<uint8_t>(PositionSymbol(found[k].distance - 1u)));
      const int longest = LongestOf(found, found + n);
      if (longest >= settings_.skipLength) skipUntil = p + longest;
    }
    finder_.Insert(p);
    firstMatch_.push_back(static_cast<uint32_t>(matches_.size()));
  }
}

// The longest match at each position, as a first guess of the codes.
std::vector<LzToken> OptimalParser::GreedyParse() const {
  std::vector<LzToken> tokens;
  const size_t n = firstMatch_.size() - 1;
  for (size_t i = 0; i < n;) {
    if (firstMatch_[i + 1] == firstMatch_[i]) {
      tokens.push_back(Literal(*window_.At(start_ + static_cast<int64_t>(i))));
      ++i;
      continue;
    }
    const MatchCandidate m = *std::max_element(matches_.begin() + firstMatch_[i], matches_.begin() + firstMatch_[i + 1],
                                               [](MatchCandidate a, MatchCandidate b) { return a.length < b.length; });
    tokens.push_back(Match(m.length, m.distance));
    i += m.length;
  }
  return tokens;
}

// Relaxes the path costs of the match lengths that start at position i; cost and step are
// indexed from the start of the parsed range. A length is tried with a match unless a nearer
// one that reaches it costs no more. The loop over lengths has no branches, so the compiler
// runs it on several lengths at once; the first (nearest, shortest) of equal costs still wins.
void OptimalParser::RelaxMatches(size_t i, size_t to, uint32_t* __restrict cost, uint32_t* __restrict step,
                                 const Prices& prices) const {
  const uint32_t here = cost[0];
  const uint32_t first = firstMatch_[i], last = firstMatch_[i + 1];
  const uint32_t* lengthPrice = prices.literal + MatchSymbol(0);
  uint32_t price[MatchesPerPosition];
  // Nearer matches mostly cost no more than farther ones: then the longest of them so far is
  // what a match need not try, without looking at each.
  int reached = lzh::MinMatch - 1;
  uint32_t dearest = 0;
  for (uint32_t k = first; k < last; ++k) {
    const MatchCandidate m = matches_[k];
    const uint32_t p = prices.position[matchSymbol_[k]];
    price[k - first] = p;
    const int covered = p >= dearest ? reached : ReachedForLess(&matches_[first], price, k - first);
    reached = std::max<int>(reached, m.length);
    dearest = std::max(dearest, p);
    const int longest = static_cast<int>(std::min<size_t>(m.length, to - i));
    const uint32_t distance = here + p;
    const uint32_t token = PackedStep(Match(0, m.distance));
    for (int length = covered + 1; length <= longest; ++length) {
      const uint32_t total = distance + lengthPrice[length];
      const bool better = total < cost[length];
      cost[length] = better ? total : cost[length];
      step[length] = better ? token | static_cast<uint32_t>(length) : step[length];
    }
  }
}

std::vector<LzToken> OptimalParser::ShortestPath(size_t from, size_t to, const Prices& prices) {
  constexpr uint32_t Unreached = std::numeric_limits<uint32_t>::max();
  cost_.assign(to - from + 1, Unreached);
  step_.resize(to - from + 1);
  cost_[0] = 0;
  for (size_t i = from; i < to; ++i) {
    uint32_t* cost = cost_.data() + (i - from);
    uint32_t* step = step_.data() + (i - from);
    const uint8_t byte = *window_.At(start_ + static_cast<int64_t>(i));
    if (cost[0] + prices.literal[byte] < cost[1]) {
      cost[1] = cost[0] + prices.literal[byte];
      step[1] = PackedStep(Literal(byte));
    }
    RelaxMatches(i, to, cost, step, prices);
  }
  // Walk back from the end along the steps taken.
  std::vector<LzToken> tokens;
  for (size_t i = to - from; i > 0; i -= std::max<size_t>(1, tokens.back().length)) {
    tokens.push_back(UnpackedStep(step_[i]));
  }
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

// Parses [from, to) again with the codes of the best parse so far, keeping whichever costs least.
std::vector<LzToken> OptimalParser::Refine(size_t from, size_t to, std::vector<LzToken> tokens, int passes) {
  if (passes == 0) return tokens;
  BlockStats stats = StatsOf(tokens);
  int64_t bits = BlockBits(stats);
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<LzToken> next = ShortestPath(from, to, PricesFor(stats));
    const BlockStats nextStats = StatsOf(next);
    const int64_t nextBits = BlockBits(nextStats);
    if (nextBits >= bits) break;
    tokens = std::move(next);
    stats = nextStats;
    bits = nextBits;
  }
  return tokens;
}

// Splits a parse into blocks by cost and parses each block again with its own codes.
std::vector<std::vector<LzToken>> OptimalParser::SplitAndRefine(const std::vector<LzToken>& parse,
                                                                const SplitSettings& split) {
  std::vector<std::vector<LzToken>> blocks;
  size_t offset = 0, token = 0;
  for (const uint32_t count : ChooseBlocks(parse, split)) {
    const auto first = parse.begin() + static_cast<ptrdiff_t>(token);
    std::vector<LzToken> block(first, first + count);
    size_t bytes = 0;
    for (const LzToken t : block) bytes += std::max<size_t>(1, t.length);
    block = Refine(offset, offset + bytes, std::move(block), settings_.blockPasses);
    if (block.size() > MaxBlockTokens) block.assign(first, first + count);
    blocks.push_back(std::move(block));
    offset += bytes;
    token += count;
  }
  return blocks;
}

std::vector<std::vector<LzToken>> OptimalParser::ParseSegment(int64_t start, int64_t end, const SplitSettings& split) {
  CollectMatches(start, end);
  const size_t n = static_cast<size_t>(end - start);
  return SplitAndRefine(Refine(0, n, GreedyParse(), settings_.segmentPasses), split);
}

}  // namespace szybki
