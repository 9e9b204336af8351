// Hash chains: head_ holds the latest position of each 3-byte hash, prev_ links each position
// to the previous one of the same hash. Positions are kept relative to the window's base in 32
// bits and moved with it, so no chain reaches into bytes the window no longer holds. A chain is
// followed only while it descends and stays within 8192 bytes.
#include "lzh/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "format/lzh_format.h"

namespace szybki {
namespace {

uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t PositionSymbolOf(MatchCandidate m) { return static_cast<uint32_t>(std::bit_width(m.distance - 1u)); }

}  // namespace

int CommonLength(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      const uint64_t diff = x ^ y;
      const int bytes =
          std::endian::native == std::endian::little ? std::countr_zero(diff) / 8 : std::countl_zero(diff) / 8;
      return n + bytes;
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

MatchFinder::MatchFinder(const InputWindow& window, int maxChain, int niceLength, bool quadChains)
    : window_(window),
      maxChain_(maxChain),
      niceLength_(niceLength),
      head_(new int32_t[HeadEntries]),
      prev_(new int32_t[lzh::WindowSize]) {
  std::memset(head_.get(), 0xFF, HeadEntries * sizeof(int32_t));
  std::memset(prev_.get(), 0xFF, lzh::WindowSize * sizeof(int32_t));
  if (quadChains) {
    quadHead_.reset(new int32_t[size_t{1} << QuadHashBits]);
    quadPrev_.reset(new int32_t[lzh::WindowSize]);
    std::memset(quadHead_.get(), 0xFF, (size_t{1} << QuadHashBits) * sizeof(int32_t));
    std::memset(quadPrev_.get(), 0xFF, lzh::WindowSize * sizeof(int32_t));
  }
}

void MatchFinder::InsertUpTo(int64_t end) {
  for (int64_t p = std::max(insertedEnd_, window_.Base()); p < end; ++p) Insert(p);
  insertedEnd_ = std::max(insertedEnd_, end);
}

// The longest match is what All keeps when it has room for one candidate only.
MatchCandidate MatchFinder::Longest(int64_t position, int maxLength, int chainLimit) const {
  MatchCandidate best{0, 0};
  All(position, maxLength, &best, 1, chainLimit);
  return best;
}

int MatchFinder::All(int64_t position, int maxLength, MatchCandidate* out, int capacity, int chainLimit) const {
  if (maxLength < lzh::MinMatch || position + lzh::MinMatch > window_.End()) return 0;
  const int32_t here = Relative(position);
  const uint8_t* current = window_.At(position);
  int bestLength = lzh::MinMatch - 1;
  int count = 0, chain = chainLimit > 0 ? chainLimit : maxChain_;
  for (int32_t candidate = head_[Hash(position)];
       candidate >= 0 && here - candidate <= lzh::WindowSize && chain-- > 0;) {
    const uint8_t* earlier = window_.At(window_.Base() + candidate);
    // The two bytes up to the length to beat first: both must match for a longer match, and
    // most candidates fail here, cheaply and predictably.
    if (Load16(earlier + bestLength - 1) == Load16(current + bestLength - 1)) {
      const int length = CommonLength(earlier, current, maxLength);
      if (length > bestLength) {
        bestLength = length;
        if (count == capacity) --count;  // keep the longest when out of room
        out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(here - candidate)};
        if (length >= niceLength_ || length >= maxLength) break;
      }
    }
    const int32_t next = prev_[(window_.Base() + candidate) & lzh::WindowMask];
    if (next >= candidate) break;
    candidate = next;
  }
  return count;
}

int MatchFinder::Deep(int64_t position, int maxLength, MatchCandidate* out, int capacity) const {
  if (maxLength < lzh::MinMatch || position + lzh::MinMatch > window_.End()) return 0;
  const int32_t here = Relative(position);
  const uint8_t* current = window_.At(position);
  int bestLength = lzh::MinMatch - 1, count = 0;
  // Offers the candidate at `candidate`; false once nothing longer can be found.
  auto offer = [&](int32_t candidate) {
    const uint8_t* earlier = window_.At(window_.Base() + candidate);
    if (Load16(earlier + bestLength - 1) != Load16(current + bestLength - 1)) return true;
    const int length = CommonLength(earlier, current, maxLength);
    if (length <= bestLength) return true;
    bestLength = length;
    if (count == capacity) --count;
    out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(here - candidate)};
    return length < niceLength_ && length < maxLength;
  };
  // Follows one chain from `candidate` for at most `chain` steps, while offer wants more.
  auto follow = [&](const int32_t* prev, int32_t candidate, int chain, int stopAt) {
    while (candidate >= 0 && here - candidate <= lzh::WindowSize && chain-- > 0) {
      if (!offer(candidate)) return false;
      if (bestLength >= stopAt) break;
      const int32_t next = prev[(window_.Base() + candidate) & lzh::WindowMask];
      if (next >= candidate) break;
      candidate = next;
    }
    return true;
  };
  constexpr int NearestTriples = 8;
  if (!follow(prev_.get(), head_[Hash(position)], NearestTriples, lzh::MinMatch + 1)) return count;
  if (maxLength > lzh::MinMatch && position + 4 <= window_.End()) {
    follow(quadPrev_.get(), quadHead_[QuadHash(position)], maxChain_, lzh::MaxMatch + 1);
  }
  return count;
}

int MatchFinder::AllByClass(int64_t position, int maxLength, MatchCandidate* out) const {
  if (maxLength < lzh::MinMatch || position + lzh::MinMatch > window_.End()) return 0;
  const int32_t here = Relative(position);
  const uint8_t* current = window_.At(position);
  int count = 0, classLength = lzh::MinMatch - 1, chain = maxChain_;
  uint32_t classOf = 0;  // position symbol of the entry being filled
  for (int32_t candidate = head_[Hash(position)];
       candidate >= 0 && here - candidate <= lzh::WindowSize && chain-- > 0;) {
    const uint32_t distance = static_cast<uint32_t>(here - candidate);
    const uint32_t symbol = static_cast<uint32_t>(std::bit_width(distance - 1));
    if (symbol != classOf) classOf = symbol, classLength = lzh::MinMatch - 1;
    const uint8_t* earlier = window_.At(window_.Base() + candidate);
    if (classLength < maxLength && earlier[classLength] == current[classLength]) {
      const int length = CommonLength(earlier, current, maxLength);
      if (length > classLength) {
        const bool sameClass = count > 0 && PositionSymbolOf(out[count - 1]) == symbol;
        if (!sameClass) ++count;
        out[count - 1] = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
        classLength = length;
      }
    }
    const int32_t next = prev_[(window_.Base() + candidate) & lzh::WindowMask];
    if (next >= candidate) break;
    candidate = next;
  }
  return count;
}

void MatchFinder::Rebase(int64_t shift) {
  if (shift == 0) return;
  auto move = [shift](int32_t& p) { p = p - shift >= 0 ? static_cast<int32_t>(p - shift) : -1; };
  std::for_each(head_.get(), head_.get() + HeadEntries, move);
  std::for_each(prev_.get(), prev_.get() + lzh::WindowSize, move);
  if (quadHead_) {
    std::for_each(quadHead_.get(), quadHead_.get() + (size_t{1} << QuadHashBits), move);
    std::for_each(quadPrev_.get(), quadPrev_.get() + lzh::WindowSize, move);
  }
}

}  // namespace szybki
