// Finds earlier occurrences of the bytes at a position within the 8192-byte window: hash
// chains over 3-byte prefixes. The chain depth and the "good enough" length trade speed for
// compression; the levels set them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "format/lzh_format.h"
#include "lzh/input_window.h"

namespace szybki {

struct MatchCandidate {
  uint16_t length;  // 0 when nothing of at least 3 bytes was found
  uint16_t distance;
};

class MatchFinder {
 public:
  // With `quadChains`, a second set of chains over 4-byte prefixes is kept for Deep.
  MatchFinder(const InputWindow& window, int maxChain, int niceLength, bool quadChains = false);

  // Adds position to the chains (it needs 3 bytes before the end of the input). Inline: it runs
  // once per input byte.
  void Insert(int64_t position) {
    if (position + lzh::MinMatch > window_.End()) return;
    const uint32_t h = Hash(position);
    prev_[position & lzh::WindowMask] = head_[h];
    head_[h] = Relative(position);
    insertedEnd_ = position + 1;
    if (quadHead_ && position + 4 <= window_.End()) {
      const uint32_t q = QuadHash(position);
      quadPrev_[position & lzh::WindowMask] = quadHead_[q];
      quadHead_[q] = Relative(position);
    }
  }
  // Adds every position below `end` not yet added.
  void InsertUpTo(int64_t end);
  // The longest match at position (not yet inserted), at most maxLength bytes; the nearest of
  // equal length. chainLimit, when positive, lowers the chain depth for this search.
  MatchCandidate Longest(int64_t position, int maxLength, int chainLimit = 0) const;
  // Every length improvement along the chain, shortest first: for each length the nearest
  // distance that reaches it. Writes at most `capacity` entries, a longer match replacing the last
  // one when they are full, and returns their number. chainLimit as for Longest.
  int All(int64_t position, int maxLength, MatchCandidate* out, int capacity, int chainLimit = 0) const;
  // For each distance class (position symbol) the longest match whose distance lies in it, the
  // nearest of equal length: a farther match can be cheaper when its class has the shorter code.
  // Writes at most lzh::PositionSymbols entries, by increasing distance; returns their number.
  int AllByClass(int64_t position, int maxLength, MatchCandidate* out) const;
  // What All finds, searched deeper for the same work: the nearest 3-byte match from the first
  // few candidates of the 3-byte chain, then the longer ones along the 4-byte chain (maxChain
  // candidates), which holds no position that matches in 3 bytes only. Needs quadChains.
  int Deep(int64_t position, int maxLength, MatchCandidate* out, int capacity) const;
  // Follows a slide of the window by `shift` bytes.
  void Rebase(int64_t shift);
  int64_t InsertedEnd() const { return insertedEnd_; }

 private:
  static constexpr int HashBits = 15;
  static constexpr size_t HeadEntries = size_t{1} << HashBits;
  uint32_t Hash(int64_t position) const {
    const uint8_t* p = window_.At(position);
    const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - HashBits);
  }
  static constexpr int QuadHashBits = 16;
  uint32_t QuadHash(int64_t position) const {
    const uint8_t* p = window_.At(position);
    const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return (v * 2654435761u) >> (32 - QuadHashBits);
  }
  int32_t Relative(int64_t position) const { return static_cast<int32_t>(position - window_.Base()); }

  const InputWindow& window_;
  int maxChain_;
  int niceLength_;
  int64_t insertedEnd_ = 0;
  // Both start as -1 (none). They are set up for every segment the encoder parses, so they are
  // filled with one memset (-1 has every bit set) rather than element by element.
  std::unique_ptr<int32_t[]> head_;      // latest position of each hash, relative to the window base; -1 none
  std::unique_ptr<int32_t[]> prev_;      // per position mod 8192: the previous position of the same hash
  std::unique_ptr<int32_t[]> quadHead_;  // the same over 4-byte prefixes; null without quadChains
  std::unique_ptr<int32_t[]> quadPrev_;
};

// Number of equal bytes at a and b, at most limit.
int CommonLength(const uint8_t* a, const uint8_t* b, int limit);

}  // namespace szybki
