// Length-limited canonical Huffman codes for the encoder: optimal code lengths under the
// format's 16-bit limit (package-merge), and the canonical code words the decoder rebuilds
// from those lengths alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace szybki {

// One code of a block. When at most one symbol is used the format sends it as a single value
// ("count 0, then the symbol") and its codes take no bits: `single` is that symbol, and every
// length is 0. Otherwise `single` is -1 and the lengths fill the code space exactly.
struct HuffmanCode {
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> codes;  // right-aligned code words, `lengths[s]` bits each
  int single = -1;
};

// Optimal lengths (at most maxLength bits) for the given frequencies; unused symbols get 0.
// Ties are broken by symbol number, so the result is the same on every machine.
std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> frequencies, int maxLength);

// Canonical code words for lengths that fill the code space: increasing length, then
// increasing symbol, the first code all zeros.
std::vector<uint16_t> CanonicalCodes(std::span<const uint8_t> lengths);

// The code a block uses for these frequencies, including the single-value form. Without
// `codeWords` only the lengths are made (and `codes` stays empty): enough to price a block.
HuffmanCode BuildHuffmanCode(std::span<const uint32_t> frequencies, int maxLength, bool codeWords = true);

}  // namespace szybki
