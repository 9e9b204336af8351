// The generator writes a stream the way an encoder would, but picks every choice at random
// instead of for size: the symbols, the code lengths (any complete code, not the best one), the
// count fields (trailing zero lengths included or not), and how runs of zero lengths are sent.
#include "testing/lzh_stream_generator.h"

#include <algorithm>
#include <random>
#include <utility>

#include "format/lzh_format.h"
#include "lzh/bit_writer.h"
#include "platform/bytes.h"

namespace szybki::testing {
namespace {

using namespace lzh;

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // 0..n-1; std::mt19937 is the same everywhere, the standard distributions are not.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  std::mt19937 engine_;
};

// The lengths of a random complete prefix code of `count` leaves (count >= 2), by splitting
// leaves; following the newest leaf now and then grows long codes that need the tree walk.
std::vector<int> RandomCompleteLengths(Random& random, int count) {
  std::vector<int> leaves{0};
  size_t newest = 0;
  while (static_cast<int>(leaves.size()) < count) {
    size_t pick = random.OneIn(3) ? newest : static_cast<size_t>(random.Below(static_cast<int>(leaves.size())));
    while (leaves[pick] >= MaxCodeLength) pick = static_cast<size_t>(random.Below(static_cast<int>(leaves.size())));
    ++leaves[pick];
    leaves.push_back(leaves[pick]);
    newest = random.OneIn(2) ? pick : leaves.size() - 1;
  }
  return leaves;
}

// A code over the given symbols: lengths per symbol of an alphabet of symbolCount, or, for one
// symbol, that symbol alone (sent with count 0).
struct Code {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  int single = -1;
};

Code MakeCode(Random& random, std::vector<int> used, int symbolCount) {
  Code code;
  code.lengths.assign(static_cast<size_t>(symbolCount), 0);
  code.codes.assign(static_cast<size_t>(symbolCount), 0);
  if (used.size() == 1) {
    code.single = used[0];
    return code;
  }
  std::vector<int> lengths = RandomCompleteLengths(random, static_cast<int>(used.size()));
  for (size_t i = 0; i < used.size(); ++i) code.lengths[static_cast<size_t>(used[i])] = lengths[i];
  uint32_t next = 0;
  for (int len = 1; len <= MaxCodeLength; ++len, next <<= 1) {
    for (int s = 0; s < symbolCount; ++s) {
      if (code.lengths[static_cast<size_t>(s)] == len) code.codes[static_cast<size_t>(s)] = next++;
    }
  }
  return code;
}

void PutSymbol(BitWriter& out, const Code& code, int s) {
  if (code.single < 0) out.Put(code.lengths[static_cast<size_t>(s)], code.codes[static_cast<size_t>(s)]);
}

// A random subset of 0..symbolCount-1 with at least one member, sorted; sometimes just one.
std::vector<int> RandomSymbols(Random& random, int symbolCount, int wanted) {
  std::vector<int> all(static_cast<size_t>(symbolCount));
  for (int s = 0; s < symbolCount; ++s) all[static_cast<size_t>(s)] = s;
  for (int i = 0; i < wanted; ++i) {
    std::swap(all[static_cast<size_t>(i)], all[static_cast<size_t>(random.Between(i, symbolCount - 1))]);
  }
  all.resize(static_cast<size_t>(wanted));
  std::sort(all.begin(), all.end());
  return all;
}

// The count field: the last used symbol + 1, or now and then a larger one (trailing zeros).
int CountField(Random& random, const std::vector<int>& lengths) {
  int last = 0;
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) last = static_cast<int>(s) + 1;
  }
  return random.OneIn(4) ? random.Between(last, static_cast<int>(lengths.size())) : last;
}

void PutShortLength(BitWriter& out, int len) {
  if (len < 7) return out.Put(3, static_cast<uint32_t>(len));
  out.Put(3, 7);
  for (int i = 7; i < len; ++i) out.Put(1, 1);
  out.Put(1, 0);
}

void PutShortCode(BitWriter& out, Random& random, const Code& code, int countBits, int zeroRunIndex) {
  if (code.single >= 0) {
    out.Put(countBits, 0);
    return out.Put(countBits, static_cast<uint32_t>(code.single));
  }
  int n = std::max(CountField(random, code.lengths), 1);
  out.Put(countBits, static_cast<uint32_t>(n));
  for (int i = 0; i < n;) {
    PutShortLength(out, code.lengths[static_cast<size_t>(i++)]);
    if (i != zeroRunIndex) continue;
    int zeros = 0;
    while (zeros < 3 && code.lengths[static_cast<size_t>(i + zeros)] == 0) ++zeros;
    zeros = random.Between(0, zeros);
    out.Put(2, static_cast<uint32_t>(zeros));
    i += zeros;
  }
}

// The literal/length lengths as code-length symbols: (symbol, extra bits, extra value).
struct LengthItem {
  int symbol;
  int extraBits;
  uint32_t extra;
};

LengthItem ZeroRunItem(Random& random, int run) {
  std::vector<LengthItem> forms{{0, 0, 0}};
  if (run >= 3) forms.push_back({1, 4, static_cast<uint32_t>(random.Between(3, std::min(run, 18)) - 3)});
  if (run >= 20) forms.push_back({2, 9, static_cast<uint32_t>(random.Between(20, std::min(run, 531)) - 20)});
  return forms[static_cast<size_t>(random.Below(static_cast<int>(forms.size())))];
}

int ZerosOf(const LengthItem& item) {
  if (item.symbol == 0) return 1;
  return static_cast<int>(item.extra) + (item.symbol == 1 ? 3 : 20);
}

std::vector<LengthItem> LiteralLengthItems(Random& random, const std::vector<int>& lengths, int n) {
  std::vector<LengthItem> items;
  for (int i = 0; i < n;) {
    if (lengths[static_cast<size_t>(i)] != 0) {
      items.push_back({lengths[static_cast<size_t>(i++)] + 2, 0, 0});
      continue;
    }
    int run = 0;  // zeros from i on, up to the end of the alphabet (a run may pass n)
    while (i + run < LiteralSymbols && lengths[static_cast<size_t>(i + run)] == 0) ++run;
    items.push_back(ZeroRunItem(random, run));
    i += ZerosOf(items.back());
  }
  return items;
}

void PutLiteralCode(BitWriter& out, Random& random, const Code& literal) {
  if (literal.single >= 0) {
    out.Put(CodeLengthCountBits, 0);  // any code-length code will do; send a single one
    out.Put(CodeLengthCountBits, static_cast<uint32_t>(random.Below(CodeLengthSymbols)));
    out.Put(LiteralCountBits, 0);
    return out.Put(LiteralCountBits, static_cast<uint32_t>(literal.single));
  }
  int n = std::max(CountField(random, literal.lengths), 1);
  std::vector<LengthItem> items = LiteralLengthItems(random, literal.lengths, n);
  std::vector<int> used;
  for (const LengthItem& item : items) used.push_back(item.symbol);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  Code codeLengths = MakeCode(random, used, CodeLengthSymbols);
  PutShortCode(out, random, codeLengths, CodeLengthCountBits, CodeLengthZeroRunIndex);
  out.Put(LiteralCountBits, static_cast<uint32_t>(n));
  for (const LengthItem& item : items) {
    PutSymbol(out, codeLengths, item.symbol);
    out.Put(item.extraBits, item.extra);
  }
}

// Position symbol j covers distances 2^(j-1)+1 .. 2^j (j >= 1), with j-1 extra bits.
int PositionSymbolOf(int distance) {
  int j = 0;
  while ((1 << j) < distance) ++j;
  return j;
}

class BlockWriter {
 public:
  BlockWriter(BitWriter& out, Random& random) : out_(out), random_(random) {}

  // Writes one block of `codes` codes; returns the bytes it produces.
  int64_t Write(int codes, int64_t produced) {
    std::vector<int> literals = PickLiterals(codes);
    std::vector<int> positions = RandomSymbols(random_, PositionSymbols, PickCount(PositionSymbols));
    Code literal = MakeCode(random_, literals, LiteralSymbols);
    Code position = MakeCode(random_, positions, PositionSymbols);
    out_.Put(16, static_cast<uint32_t>(codes & 0xFFFF));
    PutLiteralCode(out_, random_, literal);
    PutShortCode(out_, random_, position, PositionCountBits, -1);
    int64_t bytes = 0;
    for (int i = 0; i < codes; ++i) bytes += PutCode(literal, literals, position, positions, produced + bytes);
    return bytes;
  }

 private:
  int PickCount(int symbolCount) {
    if (random_.OneIn(4)) return 1;
    return random_.OneIn(2) ? random_.Between(2, 6) : random_.Between(2, symbolCount);
  }
  // A block of 65536 codes takes literals only, which keeps its output at 64 KiB.
  std::vector<int> PickLiterals(int codes) {
    int symbolCount = codes == MaxBlockCodes ? 256 : LiteralSymbols;
    return RandomSymbols(random_, symbolCount, PickCount(symbolCount));
  }

  int PutCode(const Code& literal, const std::vector<int>& literals, const Code& position,
              const std::vector<int>& positions, int64_t produced) {
    int s = OneOf(literals);
    PutSymbol(out_, literal, s);
    if (s < 256) return 1;
    int j = OneOf(positions);
    if (produced > 1 && random_.OneIn(2)) {  // mostly a distance inside what was produced
      int wanted = PositionSymbolOf(random_.Between(1, static_cast<int>(std::min<int64_t>(produced, WindowSize))));
      if (std::find(positions.begin(), positions.end(), wanted) != positions.end()) j = wanted;
    }
    PutSymbol(out_, position, j);
    if (j >= 2) out_.Put(j - 1, static_cast<uint32_t>(random_.Below(1 << (j - 1))));
    return s - 256 + MinMatch;
  }
  int OneOf(const std::vector<int>& symbols) {
    return symbols[static_cast<size_t>(random_.Below(static_cast<int>(symbols.size())))];
  }

  BitWriter& out_;
  Random& random_;
};

int BlockCodes(Random& random) {
  switch (random.Below(8)) {
    case 0:
      return MaxBlockCodes;
    case 1:
      return random.Between(1000, 5000);
    default:
      return random.Between(1, 300);
  }
}

}  // namespace

std::vector<uint8_t> RandomLzhBlock(uint32_t seed, int maxOutput) {
  Random random(seed);
  BitWriter out;
  out.Put(32, 0);  // UnpackedSize, filled in below
  BlockWriter blocks(out, random);
  int64_t produced = 0;
  while (produced < maxOutput) produced += blocks.Write(BlockCodes(random), produced);
  std::vector<uint8_t> block = out.Take();
  int64_t unpacked = produced;  // produced stays far below 2^31
  if (random.OneIn(3)) unpacked = random.Between(0, static_cast<int>(produced));
  PutLe32(block.data(), static_cast<uint32_t>(unpacked));
  return block;
}

}  // namespace szybki::testing
