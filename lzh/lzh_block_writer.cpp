// A block head sends three codes. The literal/length lengths are themselves coded with a small
// "code-length code" whose symbols 0..2 stand for runs of unused symbols; that code and the
// position code are sent as short length lists (3 bits for 0..6, then unary). A code with one
// used symbol is sent as a count of 0 and the symbol, and then costs no bits per use.
#include "lzh/lzh_block_writer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace szybki {
namespace {

constexpr int LengthSymbolBias = 2;  // code-length symbols 3..18 are the lengths 1..16

// One symbol of the code-length code with the extra bits that follow it.
struct LengthItem {
  uint8_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

// Runs of unused symbols: 1 or 2 as single zeros, 3..18 and 20..531 as one run symbol; 19 is
// one zero and a run of 18.
void AppendZeroRun(int run, std::vector<LengthItem>& items) {
  while (run > 0) {
    if (run >= 20) {
      const int take = std::min(run, 531);
      items.push_back({2, 9, static_cast<uint16_t>(take - 20)});
      run -= take;
    } else if (run >= 3 && run != 19) {
      items.push_back({1, 4, static_cast<uint16_t>(run - 3)});
      run = 0;
    } else {
      items.push_back({0, 0, 0});
      --run;
    }
  }
}

// Lengths up to the last used symbol (count = their number); the decoder zeroes the rest.
int TrimmedCount(std::span<const uint8_t> lengths) {
  int n = static_cast<int>(lengths.size());
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

std::vector<LengthItem> LiteralLengthItems(std::span<const uint8_t> lengths) {
  std::vector<LengthItem> items;
  const int n = TrimmedCount(lengths);
  for (int i = 0; i < n;) {
    int run = 0;
    while (i + run < n && lengths[i + run] == 0) ++run;
    if (run > 0) {
      AppendZeroRun(run, items);
      i += run;
    } else {
      items.push_back({static_cast<uint8_t>(lengths[i] + LengthSymbolBias), 0, 0});
      ++i;
    }
  }
  return items;
}

// Counts bits instead of writing them: prices a head through the same code that writes it.
struct BitCounter {
  static constexpr bool WritesBits = false;
  int64_t bits = 0;
  void Put(int n, uint32_t) { bits += n; }
};

template <class Out>
void WriteShortLength(Out& out, int length) {
  if (length < 7) {
    out.Put(3, static_cast<uint32_t>(length));
  } else {
    // 111, then one 1-bit per length above 7, then a 0-bit.
    out.Put(3, 7);
    out.Put(length - 6, ((uint32_t{1} << (length - 7)) - 1) << 1);
  }
}

// countBits-wide count, then the lengths; with a zeroRunIndex, a 2-bit count of the zero
// lengths that follow the entry before it (0..3 of them, skipped in the list).
template <class Out>
void WriteShortCode(Out& out, const HuffmanCode& code, int countBits, int zeroRunIndex) {
  if (code.single >= 0) {
    out.Put(countBits, 0);
    out.Put(countBits, static_cast<uint32_t>(code.single));
    return;
  }
  const int n = TrimmedCount(code.lengths);
  out.Put(countBits, static_cast<uint32_t>(n));
  for (int i = 0; i < n;) {
    WriteShortLength(out, code.lengths[i++]);
    if (i == zeroRunIndex) {
      int zeros = 0;
      while (zeros < 3 && i + zeros < n && code.lengths[i + zeros] == 0) ++zeros;
      out.Put(2, static_cast<uint32_t>(zeros));
      i += zeros;
    }
  }
}

template <class Out>
void WriteLiteralCode(Out& out, const HuffmanCode& literal) {
  if (literal.single >= 0) {
    WriteShortCode(out, HuffmanCode{{}, {}, 0}, lzh::CodeLengthCountBits, lzh::CodeLengthZeroRunIndex);
    out.Put(lzh::LiteralCountBits, 0);
    out.Put(lzh::LiteralCountBits, static_cast<uint32_t>(literal.single));
    return;
  }
  const std::vector<LengthItem> items = LiteralLengthItems(literal.lengths);
  std::array<uint32_t, lzh::CodeLengthSymbols> counts{};
  for (const LengthItem& item : items) ++counts[item.symbol];
  const HuffmanCode lengthCode = BuildHuffmanCode(counts, lzh::MaxCodeLength, Out::WritesBits);
  WriteShortCode(out, lengthCode, lzh::CodeLengthCountBits, lzh::CodeLengthZeroRunIndex);
  out.Put(lzh::LiteralCountBits, static_cast<uint32_t>(TrimmedCount(literal.lengths)));
  for (const LengthItem& item : items) {
    out.Put(lengthCode.lengths[item.symbol], Out::WritesBits ? lengthCode.codes[item.symbol] : 0u);
    out.Put(item.extraBits, item.extra);
  }
}

// The bit writer, for the templates shared with BitCounter: it needs the code words.
struct HeadWriter {
  static constexpr bool WritesBits = true;
  BitWriter& out;
  void Put(int n, uint32_t value) { out.Put(n, value); }
};

void PutSymbol(BitWriter& out, const HuffmanCode& code, int symbol) {
  out.Put(code.lengths[symbol], code.codes[symbol]);
}

template <class Out>
void WriteHead(Out& out, const BlockCodes& codes, uint32_t tokenCount) {
  out.Put(16, tokenCount & 0xFFFF);  // 65536 is sent as 0
  WriteLiteralCode(out, codes.literal);
  WriteShortCode(out, codes.position, lzh::PositionCountBits, -1);
}

}  // namespace

BlockCodes CodesFor(const BlockStats& stats) {
  return {BuildHuffmanCode(stats.literal, lzh::MaxCodeLength), BuildHuffmanCode(stats.position, lzh::MaxCodeLength)};
}

void WriteBlockHead(BitWriter& out, const BlockCodes& codes, uint32_t tokenCount) {
  HeadWriter writer{out};
  WriteHead(writer, codes, tokenCount);
}

void WriteBlockTokens(BitWriter& out, const BlockCodes& codes, std::span<const LzToken> tokens) {
  for (const LzToken t : tokens) {
    PutSymbol(out, codes.literal, LiteralSymbol(t));
    if (t.length == 0) continue;
    const int symbol = PositionSymbol(t.value);
    PutSymbol(out, codes.position, symbol);
    out.Put(PositionExtraBits(symbol), t.value);
  }
}

int64_t BlockBits(const BlockStats& stats) {
  const BlockCodes codes = {BuildHuffmanCode(stats.literal, lzh::MaxCodeLength, false),
                            BuildHuffmanCode(stats.position, lzh::MaxCodeLength, false)};
  BitCounter head;
  WriteHead(head, codes, stats.tokens);
  int64_t bits = head.bits + static_cast<int64_t>(stats.extraBits);
  for (int s = 0; s < lzh::LiteralSymbols; ++s) bits += int64_t{stats.literal[s]} * codes.literal.lengths[s];
  for (int s = 0; s < lzh::PositionSymbols; ++s) bits += int64_t{stats.position[s]} * codes.position.lengths[s];
  return bits;
}

}  // namespace szybki
