// The reference decoder: every field read where the format puts it, every code an explicit tree,
// every rule checked where it applies. Damage is thrown as a DamagedStream and caught once, at
// the top; this is test code, built with exceptions.
#include "testing/reference_lzh_decoder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "format/lzh_format.h"

namespace szybki::testing {
namespace {

using namespace lzh;

struct DamagedStream {
  std::string why;
};

// Out of line, so that the bit reader's fast path builds no exception object of its own.
[[noreturn, gnu::noinline]] void Damaged(const char* why) { throw DamagedStream{why}; }

// Reads bits from the highest to the lowest of each byte. It does not own the bytes, which must
// outlive it.
class BitSource {
 public:
  explicit BitSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  unsigned Bit() {
    if (position_ >= bytes_.size() * 8) Damaged("bit stream ends early");
    // Position 10 is in byte 1, shifted right by 7 - 2 = 5, so the third bit from the top.
    unsigned bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }
  // The first bit read becomes the highest: 1, 0, 1 gives 5. With n = 0 nothing is read and the
  // value is 0, which ReadDistance relies on.
  unsigned Bits(int n) {
    unsigned value = 0;
    for (int i = 0; i < n; ++i) value = value << 1 | Bit();
    return value;
  }
  size_t Position() const { return position_; }  // bits read so far

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// A prefix code as a binary tree. A code of one symbol is a lone leaf: it takes no bits.
class CodeTree {
 public:
  static CodeTree Single(int symbol) {
    CodeTree tree;
    tree.nodes_[0].symbol = symbol;
    return tree;
  }

  // Canonical codes: by increasing length, then increasing symbol; the first code is all zeros.
  static CodeTree FromLengths(const std::vector<int>& lengths) {
    long kraft = 0;
    for (int len : lengths) {
      // A code of length len takes 2^(16 - len) of the 65536 places. Lengths 1, 2, 2 take 32768 +
      // 16384 + 16384, which fits exactly. Any other sum is refused, so every inner node of the
      // tree has both children and Decode cannot step to a missing one.
      if (len > 0) kraft += 1L << (MaxCodeLength - len);
    }
    if (kraft != 1L << MaxCodeLength) Damaged("code lengths do not fill the code space");
    CodeTree tree;
    unsigned code = 0;
    for (int len = 1; len <= MaxCodeLength; ++len) {
      for (size_t s = 0; s < lengths.size(); ++s) {
        // Lengths 1, 2, 2 give the codes 0, 10 and 11: after the first the counter is 1, the shift
        // makes it 2, and the next two take 2 and 3.
        if (lengths[s] == len) tree.Insert(code++, len, static_cast<int>(s));
      }
      code <<= 1;
    }
    return tree;
  }

  // Walks from the root, one bit per step, until it meets a node with a symbol. A lone leaf has
  // its symbol in the root, so the loop does not run.
  int Decode(BitSource& bits) const {
    int node = 0;
    while (nodes_[node].symbol < 0) node = nodes_[node].child[bits.Bit()];
    return nodes_[node].symbol;
  }

 private:
  struct Node {
    // -1 marks an inner node; in child it marks a branch not yet built.
    int symbol = -1;
    int child[2] = {-1, -1};
  };

  CodeTree() : nodes_(1) {}

  void Insert(unsigned code, int len, int symbol) {
    int node = 0;
    for (int i = len - 1; i >= 0; --i) {
      int branch = (code >> i) & 1;
      if (nodes_[node].child[branch] < 0) {
        // The new node's index is the size before it is appended. Nodes refer to each other by
        // index because appending may move the whole vector.
        nodes_[node].child[branch] = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
      }
      node = nodes_[node].child[branch];
    }
    nodes_[node].symbol = symbol;
  }

  std::vector<Node> nodes_;
};

int ReadCount(BitSource& bits, int countBits, int symbolCount) {
  int n = static_cast<int>(bits.Bits(countBits));
  // A count equal to symbolCount is valid; symbols beyond the count keep length 0, which means no
  // code.
  if (n > symbolCount) Damaged("too many code lengths");
  return n;
}

// Used when the count was 0: a second field of the same width then names the one symbol. Unlike a
// count, it must be below symbolCount.
CodeTree ReadSingle(BitSource& bits, int countBits, int symbolCount) {
  int v = static_cast<int>(bits.Bits(countBits));
  if (v >= symbolCount) Damaged("single symbol out of range");
  return CodeTree::Single(v);
}

// 0..6 as three bits; 7 and above as 111, one 1-bit per step above 7, then a 0-bit.
int ReadShortLength(BitSource& bits) {
  int len = static_cast<int>(bits.Bits(3));
  if (len < 7) return len;
  while (bits.Bit() == 1) {
    // After 111, nine 1-bits reach 16 and a tenth is damage.
    if (++len > MaxCodeLength) Damaged("code length above 16");
  }
  return len;
}

CodeTree ReadShortCode(BitSource& bits, int symbolCount, int countBits, bool zeroRun) {
  int n = ReadCount(bits, countBits, symbolCount);
  if (n == 0) return ReadSingle(bits, countBits, symbolCount);
  std::vector<int> lengths(static_cast<size_t>(symbolCount), 0);
  for (int i = 0; i < n;) {
    lengths[static_cast<size_t>(i++)] = ReadShortLength(bits);
    // The run is asked for once, when i reaches that index. It may carry i past n, which ends the
    // loop without writing an entry.
    if (zeroRun && i == CodeLengthZeroRunIndex) i += static_cast<int>(bits.Bits(2));
  }
  return CodeTree::FromLengths(lengths);
}

CodeTree ReadLiteralCode(BitSource& bits, const CodeTree& codeLengthCode) {
  int n = ReadCount(bits, LiteralCountBits, LiteralSymbols);
  if (n == 0) return ReadSingle(bits, LiteralCountBits, LiteralSymbols);
  std::vector<int> lengths(LiteralSymbols, 0);
  for (int i = 0; i < n;) {
    // A decoded 0 is one zero length, 1 is a run of 3 to 18, and 2 is a run of 20 to 531. From 3
    // on it is a length plus 2, so 5 means length 3.
    int c = codeLengthCode.Decode(bits);
    int zeros = 0;
    if (c == 0) zeros = 1;
    if (c == 1) zeros = static_cast<int>(bits.Bits(4)) + 3;
    if (c == 2) zeros = static_cast<int>(bits.Bits(9)) + 20;
    if (c >= 3) {
      lengths[static_cast<size_t>(i++)] = c - 2;
      continue;
    }
    // Compared with the whole alphabet, not with n: a run may pass the announced count but not the
    // end of the table.
    if (i + zeros > LiteralSymbols) Damaged("zero run past symbol 509");
    i += zeros;  // the entries are zero already
  }
  return CodeTree::FromLengths(lengths);
}

struct Block {
  long codes;
  CodeTree literal;
  CodeTree position;
};

Block ReadBlock(BitSource& bits) {
  long codes = bits.Bits(16);
  // Left at 0, the count in Decode would drop to -1 and never come back to 0, so no further block
  // would be read.
  if (codes == 0) codes = MaxBlockCodes;
  // The order is the stream's own, and the literal lengths can only be read with this code.
  CodeTree codeLengthCode = ReadShortCode(bits, CodeLengthSymbols, CodeLengthCountBits, true);
  CodeTree literal = ReadLiteralCode(bits, codeLengthCode);
  CodeTree position = ReadShortCode(bits, PositionSymbols, PositionCountBits, false);
  return Block{codes, std::move(literal), std::move(position)};
}

long ReadDistance(BitSource& bits, const CodeTree& position) {
  int j = position.Decode(bits);
  if (j == 0) return 1;
  // Symbol 1 gives 1 + 0 + 1 = 2 with no extra bits; symbol 4 reads three bits and gives 9 to 16.
  return (1L << (j - 1)) + bits.Bits(j - 1) + 1;
}

// Hands out every complete piece of 8192 bytes as soon as it is there.
class PieceWriter {
 public:
  PieceWriter(std::vector<uint8_t>& history, OutputStream& output) : history_(history), output_(output) {}
  Status Flush(bool last) {
    // On the last call the loop also writes the shorter rest: with 8200 bytes pending it writes
    // 8192 and then 8.
    while (history_.size() - written_ >= static_cast<size_t>(WindowSize) || (last && history_.size() > written_)) {
      int n = static_cast<int>(std::min<size_t>(WindowSize, history_.size() - written_));
      if (auto status = output_.Write(history_.data() + written_, n); !status) return status;
      written_ += static_cast<size_t>(n);
    }
    return {};
  }

 private:
  std::vector<uint8_t>& history_;
  OutputStream& output_;
  // An offset and not a pointer, since history_ grows between calls and its storage may move.
  size_t written_ = 0;
};

Status Decode(BitSource& bits, size_t size, OutputStream& output, std::vector<int64_t>* bitsReadBy, int64_t* symbols) {
  std::vector<uint8_t> history;
  PieceWriter writer(history, output);
  std::unique_ptr<Block> block;
  long codesLeft = 0;
  // The size alone ends decoding, so codes left in the block and bits after them are not looked
  // at.
  while (history.size() < size) {
    if (codesLeft == 0) {
      block = std::make_unique<Block>(ReadBlock(bits));
      codesLeft = block->codes;
    }
    // A literal and a match each use up one code of the block, whatever number of bytes they give.
    --codesLeft;
    int c = block->literal.Decode(bits);
    if (symbols) ++*symbols;
    if (c < 256) {
      history.push_back(static_cast<uint8_t>(c));
    } else {
      int length = c - 256 + MinMatch;
      long distance = ReadDistance(bits, block->position);
      // A match that would run past the end is cut off at size, not treated as damage.
      for (int i = 0; i < length && history.size() < size; ++i) {
        long from = static_cast<long>(history.size()) - distance;
        // Copying byte by byte lets a match read what it has just written: distance 1 repeats the
        // last byte. Positions before the start of the output read as 0.
        history.push_back(from < 0 ? 0 : history[static_cast<size_t>(from)]);
      }
    }
    // resize fills only the new entries, so each output byte gets the bit position reached after
    // the code that made it, and the bytes of a match share one value. The vector must start out
    // empty.
    if (bitsReadBy) bitsReadBy->resize(history.size(), static_cast<int64_t>(bits.Position()));
    if (auto status = writer.Flush(history.size() == size); !status) return status;
  }
  return {};
}

}  // namespace

Status ReferenceLzhDecode(std::span<const uint8_t> packedBlock, OutputStream& output, std::vector<int64_t>* bitsReadBy,
                          int64_t* symbols) {
  if (packedBlock.size() < 4) return Fail(ErrorKind::Damaged, "packed block shorter than its size prefix");
  // The size is little-endian. The top byte is widened as unsigned because shifting it by 24 as an
  // int could overflow.
  int32_t unpacked = static_cast<int32_t>(packedBlock[0] | packedBlock[1] << 8 | packedBlock[2] << 16 |
                                          static_cast<uint32_t>(packedBlock[3]) << 24);
  // Zero, or a size with its top bit set, which reads as negative, succeeds without output and
  // without looking at the bit stream.
  if (unpacked <= 0) return {};
  BitSource bits(packedBlock.subspan(4));
  try {
    // Pieces written before the damage was found stay written. A failed write comes back as a
    // Status and does not pass through the catch.
    return Decode(bits, static_cast<size_t>(unpacked), output, bitsReadBy, symbols);
  } catch (const DamagedStream& damage) {
    return Fail(ErrorKind::Damaged, damage.why);
  }
}

}  // namespace szybki::testing
