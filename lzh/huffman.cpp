// Lengths come from plain Huffman first (two queues over the sorted leaves, linear time), which
// is optimal whenever it stays within the limit, as it nearly always does. Otherwise
// package-merge (Larmore and Hirschberg) computes optimal lengths under the limit: each level's
// list is the sorted merge of the leaves with the pairs ("packages") of the level below; taking
// the cheapest 2n - 2 items of the top list, a leaf's length is the number of levels whose
// selected prefix contains it. Only counts are carried, never package contents.
#include "lzh/huffman.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

namespace szybki {
namespace {

struct Leaf {
  uint64_t weight;
  int symbol;
};

// Sorts keys (a weight above `symbolBits` of symbol number, made in symbol order) by a stable
// least-significant-digit radix sort of the weights alone: codes are built thousands of times per
// segment (block boundaries are chosen by pricing them), a block's weights need one to three
// counting passes, and those beat a comparison sort's mispredicted branches. Ties stay in symbol
// order, the order std::sort of the whole keys gives.
void SortKeys(std::vector<uint64_t>& keys, int symbolBits) {
  constexpr int DigitBits = 9, MaxDigits = 3;
  uint64_t all = 0;
  for (const uint64_t key : keys) all |= key;
  const int weightBits = static_cast<int>(std::bit_width(all >> symbolBits));
  if (weightBits > DigitBits * MaxDigits) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::vector<uint64_t> other(keys.size());
  for (int shift = symbolBits; shift < symbolBits + weightBits; shift += DigitBits) {
    uint32_t start[(1 << DigitBits) + 1] = {};
    for (const uint64_t key : keys) ++start[((key >> shift) & ((1 << DigitBits) - 1)) + 1];
    for (int d = 1; d <= 1 << DigitBits; ++d) start[d] += start[d - 1];
    for (const uint64_t key : keys) other[start[(key >> shift) & ((1 << DigitBits) - 1)]++] = key;
    keys.swap(other);
  }
}

// By weight, then symbol: sorted as one integer key (weight above the symbol number, in as few
// bits as the alphabet needs), which is quicker than comparing pairs and gives the same order.
std::vector<Leaf> SortedLeaves(std::span<const uint32_t> frequencies) {
  assert(frequencies.size() <= 0x10000);
  const int symbolBits = static_cast<int>(std::bit_width(frequencies.size()));
  std::vector<uint64_t> keys;
  keys.reserve(frequencies.size());  // one allocation: codes are built many times per block
  for (size_t s = 0; s < frequencies.size(); ++s) {
    if (frequencies[s] > 0) keys.push_back(uint64_t{frequencies[s]} << symbolBits | s);
  }
  SortKeys(keys, symbolBits);
  const uint64_t symbolMask = (uint64_t{1} << symbolBits) - 1;
  std::vector<Leaf> leaves(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    leaves[i] = {keys[i] >> symbolBits, static_cast<int>(keys[i] & symbolMask)};
  }
  return leaves;
}

// One level of package-merge: the merged weights and, per item, whether it is a package.
struct Level {
  std::vector<uint64_t> weights;
  std::vector<bool> isPackage;
};

Level MergeLevel(const std::vector<Leaf>& leaves, const Level& below) {
  Level level;
  size_t leaf = 0, pair = 0;
  const size_t pairs = below.weights.size() / 2;
  while (leaf < leaves.size() || pair < pairs) {
    const bool takeLeaf =
        pair == pairs ||
        (leaf < leaves.size() && leaves[leaf].weight <= below.weights[2 * pair] + below.weights[2 * pair + 1]);
    level.isPackage.push_back(!takeLeaf);
    level.weights.push_back(takeLeaf ? leaves[leaf++].weight : below.weights[2 * pair] + below.weights[2 * pair + 1]);
    if (!takeLeaf) ++pair;
  }
  return level;
}

// Plain Huffman depths of the sorted leaves; returns false when one exceeds maxLength.
bool HuffmanLengths(const std::vector<Leaf>& leaves, int maxLength, std::vector<uint8_t>& lengths) {
  const size_t n = leaves.size();
  std::vector<uint64_t> weight(2 * n - 1);
  std::vector<uint32_t> parent(2 * n - 1);
  size_t leaf = 0, node = n;
  auto takeSmallest = [&](size_t made) {
    const bool useLeaf = leaf < n && (node == made || leaves[leaf].weight <= weight[node]);
    return useLeaf ? leaf++ : node++;
  };
  for (size_t made = n; made < 2 * n - 1; ++made) {
    const size_t a = takeSmallest(made);
    const size_t b = takeSmallest(made);
    weight[made] = (a < n ? leaves[a].weight : weight[a]) + (b < n ? leaves[b].weight : weight[b]);
    parent[a] = parent[b] = static_cast<uint32_t>(made);
  }
  std::vector<uint16_t> depth(2 * n - 1, 0);
  for (size_t k = 2 * n - 1; k-- > 0;) {
    if (k != 2 * n - 2) depth[k] = static_cast<uint16_t>(depth[parent[k]] + 1);
    if (k < n && depth[k] > maxLength) return false;
  }
  for (size_t k = 0; k < n; ++k) lengths[leaves[k].symbol] = static_cast<uint8_t>(depth[k]);
  return true;
}

// Package-merge proper, for the rare alphabets whose plain Huffman code is too deep.
void PackageMergeLengths(const std::vector<Leaf>& leaves, int maxLength, std::vector<uint8_t>& lengths) {
  std::vector<Level> levels(maxLength);
  for (const Leaf& leaf : leaves) {
    levels[0].weights.push_back(leaf.weight);
    levels[0].isPackage.push_back(false);
  }
  for (int i = 1; i < maxLength; ++i) levels[i] = MergeLevel(leaves, levels[i - 1]);
  // Walk down from the top list: the selected prefix of each level credits its leaves (in
  // weight order, since leaves enter every list in that order) and selects twice its packages
  // from the level below.
  size_t selected = 2 * leaves.size() - 2;
  for (int i = maxLength - 1; i >= 0 && selected > 0; --i) {
    size_t packages = 0, leafIndex = 0;
    for (size_t k = 0; k < selected; ++k) {
      if (levels[i].isPackage[k]) {
        ++packages;
      } else {
        ++lengths[leaves[leafIndex++].symbol];
      }
    }
    selected = 2 * packages;
  }
}

}  // namespace

std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> frequencies, int maxLength) {
  std::vector<uint8_t> lengths(frequencies.size(), 0);
  const std::vector<Leaf> leaves = SortedLeaves(frequencies);
  if (leaves.size() == 1) lengths[leaves[0].symbol] = 1;
  if (leaves.size() <= 1) return lengths;
  assert(leaves.size() <= (size_t{1} << maxLength));
  if (!HuffmanLengths(leaves, maxLength, lengths)) PackageMergeLengths(leaves, maxLength, lengths);
  return lengths;
}

std::vector<uint16_t> CanonicalCodes(std::span<const uint8_t> lengths) {
  uint32_t count[18] = {};
  for (uint8_t len : lengths) ++count[len];
  count[0] = 0;
  uint32_t next[18] = {};
  for (int len = 1; len <= 16; ++len) next[len + 1] = (next[len] + count[len]) << 1;
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] > 0) codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
  }
  return codes;
}

HuffmanCode BuildHuffmanCode(std::span<const uint32_t> frequencies, int maxLength, bool codeWords) {
  HuffmanCode code;
  const size_t used =
      static_cast<size_t>(std::count_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f > 0; }));
  if (used <= 1) {
    code.lengths.assign(frequencies.size(), 0);
    code.codes.assign(frequencies.size(), 0);
    const auto it = std::find_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f > 0; });
    code.single = it == frequencies.end() ? 0 : static_cast<int>(it - frequencies.begin());
    return code;
  }
  code.lengths = LimitedCodeLengths(frequencies, maxLength);
  if (codeWords) code.codes = CanonicalCodes(code.lengths);
  return code;
}

}  // namespace szybki
