// The parse of the Default and Best levels: for a segment of input, every useful match at every position is
// collected once; the cheapest parse is then the shortest path through the positions, each
// literal and each match priced by the symbol counts of the previous pass (the first by those of
// a greedy parse). Default makes one pass; Best a few, which settle the codes, then splits the
// tokens into blocks by cost and parses each block again with its own codes.
#pragma once

#include <cstdint>
#include <vector>

#include "lzh/block_splitter.h"
#include "lzh/input_window.h"
#include "lzh/lz_token.h"
#include "lzh/lzh_block_writer.h"
#include "lzh/match_finder.h"

namespace szybki {

// How the matches of a position are collected (match_finder.h): All, AllByClass or Deep.
enum class MatchSearch { Nearest, ByClass, Deep };

struct OptimalParserSettings {
  int segmentPasses;   // shortest-path passes over the whole segment
  int blockPasses;     // passes over each block with its own codes
  int skipLength;      // positions inside a match this long are not searched
  MatchSearch search;  // Deep needs a finder with quadChains
};

class OptimalParser {
 public:
  OptimalParser(const InputWindow& window, MatchFinder& finder, const OptimalParserSettings& settings);

  // Parses [start, end) (matches stay inside it) and returns its blocks' tokens in order; each
  // block holds at most MaxBlockTokens tokens.
  std::vector<std::vector<LzToken>> ParseSegment(int64_t start, int64_t end, const SplitSettings& split);

 private:
  struct Prices {
    uint32_t literal[lzh::LiteralSymbols];
    uint32_t position[lzh::PositionSymbols];  // code and extra bits, in sixteenths of a bit like the rest
  };

  void CollectMatches(int64_t start, int64_t end);
  std::vector<LzToken> GreedyParse() const;
  std::vector<LzToken> ShortestPath(size_t from, size_t to, const Prices& prices);
  void RelaxMatches(size_t i, size_t to, uint32_t* cost, uint32_t* step, const Prices& prices) const;
  std::vector<std::vector<LzToken>> SplitAndRefine(const std::vector<LzToken>& parse, const SplitSettings& split);
  std::vector<LzToken> Refine(size_t from, size_t to, std::vector<LzToken> tokens, int passes);
  static Prices PricesFor(const BlockStats& stats);

  const InputWindow& window_;
  MatchFinder& finder_;
  OptimalParserSettings settings_;
  int64_t start_ = 0;
  std::vector<MatchCandidate> matches_;  // per position, lengths increasing
  std::vector<uint8_t> matchSymbol_;     // position symbol of each match, which every pass prices
  std::vector<uint32_t> firstMatch_;     // index into matches_ of each position's first match
  std::vector<uint32_t> cost_;
  std::vector<uint32_t> step_;  // the token that reaches each position on the best path, packed
};

}  // namespace szybki
