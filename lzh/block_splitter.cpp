// Top-down splitting: a range of tokens is priced whole and at a few split points; when the
// cheapest split beats the whole (or the whole is too long for one block) both halves are split
// in turn. Counts at every boundary candidate are kept as running totals, so any range's
// counts are one subtraction.
#include "lzh/block_splitter.h"

#include <algorithm>

#include "format/lzh_format.h"
#include "lzh/lzh_block_writer.h"

namespace szybki {
namespace {

class Splitter {
 public:
  Splitter(std::span<const LzToken> tokens, const SplitSettings& settings) : tokens_(tokens), settings_(settings) {
    BlockStats running;
    marks_.push_back(0);
    totals_.push_back(running);
    for (size_t i = 0; i < tokens.size(); ++i) {
      running.Add(tokens[i]);
      if ((i + 1) % settings.granularity == 0 || i + 1 == tokens.size()) {
        marks_.push_back(i + 1);
        totals_.push_back(running);
      }
    }
  }

  std::vector<uint32_t> Run() {
    std::vector<uint32_t> blocks;
    if (!tokens_.empty()) Split(0, marks_.size() - 1, blocks);
    return blocks;
  }

 private:
  int64_t Bits(size_t lo, size_t hi) const { return BlockBits(BlockStats::Difference(totals_[hi], totals_[lo])); }

  void Split(size_t lo, size_t hi, std::vector<uint32_t>& blocks) const {
    const size_t tokens = marks_[hi] - marks_[lo];
    if (hi - lo < 2) {
      blocks.push_back(static_cast<uint32_t>(tokens));
      return;
    }
    const size_t step = std::max<size_t>(1, (hi - lo) / static_cast<size_t>(settings_.candidates + 1));
    size_t bestMid = lo + (hi - lo) / 2;
    int64_t bestBits = Bits(lo, bestMid) + Bits(bestMid, hi);
    for (size_t mid = lo + step; settings_.candidates > 1 && mid < hi; mid += step) {
      const int64_t bits = Bits(lo, mid) + Bits(mid, hi);
      if (bits < bestBits) bestBits = bits, bestMid = mid;
    }
    if (tokens <= MaxBlockTokens && Bits(lo, hi) <= bestBits) {
      blocks.push_back(static_cast<uint32_t>(tokens));
      return;
    }
    Split(lo, bestMid, blocks);
    Split(bestMid, hi, blocks);
  }

  std::span<const LzToken> tokens_;
  SplitSettings settings_;
  std::vector<size_t> marks_;       // token index of each boundary candidate
  std::vector<BlockStats> totals_;  // counts of the tokens before each mark
};

}  // namespace

std::vector<uint32_t> ChooseBlocks(std::span<const LzToken> tokens, const SplitSettings& settings) {
  return Splitter(tokens, settings).Run();
}

}  // namespace szybki
