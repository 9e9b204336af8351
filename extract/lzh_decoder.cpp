// The -lh5- decoder: a 16-bit bit reader fed one byte at a time, canonical Huffman codes looked
// up through a direct table (12 bits for literal/length, 8 for the others) with a small tree for
// longer codes, and an 8192-byte window that is at once the sliding dictionary and the chunk.
#include "extract/lzh_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "extract/lzh_format.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

using namespace lzh;

constexpr int InputSize = 8192;         // read-ahead piece of the bit stream
constexpr int LiteralTableSize = 1 << LiteralTableBits;
constexpr int ShortTableSize = 1 << ShortTableBits;
constexpr int ShortLengthsSize = CodeLengthSymbols;

// Worst cases the fixed buffers must hold.
static_assert((InputSize & (InputSize - 1)) == 0, "InputPos wraps with a mask");
static_assert(TreeNodes >= 2 * LiteralSymbols - 1,
              "a complete code of n symbols has n - 1 inner nodes, numbered from n on");
static_assert(TreeNodes <= 0xFFFF, "node numbers are 16-bit table entries");
static_assert(ShortLengthsSize >= PositionSymbols, "the position code reuses ShortLengths");
static_assert(MaxCodeLength <= 16, "a code, its table index and its tree walk all lie in BitBuffer");
static_assert((1 << (PositionSymbols - 2)) == WindowSize / 2, "symbol 13 reaches distance 8192");
static_assert(CodeLengthZeroRunIndex + 3 <= CodeLengthSymbols, "the 2-bit zero run stays inside the code");

// Code-length code symbols for runs of zero lengths; 0 is a single zero, 3..18 lengths 1..16.
constexpr int ZeroRunShort = 1;  // 4 more bits: 3..18 zeros
constexpr int ZeroRunLong = 2;   // 9 more bits: 20..531 zeros

Status Damaged(const std::string& what) { return Fail(ErrorKind::Damaged, "damaged data: " + what); }

// One call's decoder state. Field names and the order of the routines follow the -lh5- method's
// description; the state lives on the caller's stack, so nothing is shared between calls.
//
// Bit reader state and invariants:
//   BitBuffer    the next 16 unconsumed bits of the stream, the next bit in bit 15. Codes are
//                looked up in its top bits without consuming them; FillBits(n) then drops n bits.
//   PendingByte  the byte last taken from the input. Its high 8 - PendingBits bits are already
//                the low bits of BitBuffer; its low PendingBits bits have not entered it yet.
//   PendingBits  0..8.
//   Refill guarantee: after every FillBits, BitBuffer again holds 16 bits, taking bytes as needed.
//   Accounting: bytes taken * 8 == bits consumed + 16 + PendingBits (InitBitReader's FillBits(16)
//   is the prefetch, not a consumption). Past the end, ReadPackedByte yields zero bytes and
//   counts them in BytesPastEnd, so the stream has been overrun exactly when
//   BytesPastEnd * 8 > 16 + PendingBits. That costs nothing per bit; the test runs at every
//   block head and before every chunk is written, so no byte decoded from bits past the end
//   reaches the output.
class Decoder {
 public:
  Decoder(MemoryStream& packed, OutputStream& output) : PackedStream(packed), OutputFile(output) {}
  ~Decoder() { FreeDecoderState(); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  Status Run();

 private:
  Status AllocDecoderState();
  void FreeDecoderState();

  uint8_t ReadPackedByte();
  void RefillInput();
  void FillBits(int n);
  unsigned TakeBits(int n);
  void InitBitReader();
  bool StreamOverrun() const { return BytesPastEnd * 8 > 16u + PendingBits; }
  Status StreamEnded() const;

  Status BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint16_t* table);
  void PlaceLongCode(uint16_t* slot, uint32_t code, int depth, uint32_t mask, unsigned& nextNode, int s);
  Status ReadShortLengths(int symbolCount, int countBits, int zeroRunIndex);
  Status ReadSingleShortValue(int symbolCount, int countBits);
  int ReadShortLength();
  Status ReadLiteralLengths();
  Status ReadSingleLiteralValue();
  unsigned DecodeCodeLengthSymbol();
  int ReadZeroRun(unsigned c);
  Status ReadBlockHead();
  int DecodeLiteral();
  unsigned DecodePosition();
  int CopyMatch(uint8_t* window, int r, int count);
  Status DecodeChunk(int count, uint8_t* window);
  Status DecodeToFile();

  int32_t UnpackedSize = 0;
  int32_t PackedLeft = 0;
  MemoryStream& PackedStream;
  OutputStream& OutputFile;
  uint16_t BitBuffer = 0;
  uint16_t PendingByte = 0;
  uint16_t PendingBits = 0;
  uint8_t* InputBuffer = nullptr;
  uint16_t InputPos = 0;
  uint16_t* LeftChild = nullptr;
  uint16_t* RightChild = nullptr;
  uint16_t ShortTable[ShortTableSize] = {};
  uint8_t ShortLengths[ShortLengthsSize] = {};
  uint16_t* LiteralTable = nullptr;
  uint8_t* LiteralLengths = nullptr;
  uint16_t BlockCodesLeft = 0;
  uint16_t CopyPos = 0;
  int16_t MatchLeft = 0;

  uint32_t BytesPastEnd = 0;  // zero bytes handed out after PackedLeft reached 0
  int64_t Written = 0;        // bytes of the file handed to OutputFile
  Status BlockHeadStatus;     // why DecodeLiteral could not read a block head
};

// ---- state -------------------------------------------------------------------------------

template <class T>
bool AllocZeroed(T*& buffer, int count) {
  buffer = new (std::nothrow) T[static_cast<size_t>(count)]();
  return buffer != nullptr;
}

template <class T>
void Release(T*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

Status Decoder::AllocDecoderState() {
  FreeDecoderState();
  if (!AllocZeroed(InputBuffer, InputSize) || !AllocZeroed(LeftChild, TreeNodes) ||
      !AllocZeroed(RightChild, TreeNodes) || !AllocZeroed(LiteralTable, LiteralTableSize) ||
      !AllocZeroed(LiteralLengths, LiteralSymbols)) {
    return Fail(ErrorKind::OutOfMemory, "out of memory for the decoder's tables");
  }
  std::memset(ShortTable, 0, sizeof ShortTable);
  std::memset(ShortLengths, 0, sizeof ShortLengths);
  BitBuffer = PendingByte = PendingBits = InputPos = BlockCodesLeft = CopyPos = 0;
  BytesPastEnd = 0;
  Written = 0;
  return {};
}

void Decoder::FreeDecoderState() {
  Release(InputBuffer);
  Release(LeftChild);
  Release(RightChild);
  Release(LiteralTable);
  Release(LiteralLengths);
}

// ---- bit reader --------------------------------------------------------------------------

inline uint8_t Decoder::ReadPackedByte() {
  if (PackedLeft == 0) {
    ++BytesPastEnd;
    return 0;
  }
  --PackedLeft;
  if (InputPos == 0) RefillInput();
  uint8_t byte = InputBuffer[InputPos];
  InputPos = static_cast<uint16_t>((InputPos + 1) & (InputSize - 1));
  return byte;
}

// Out of line: once per 8192 bytes. A short read cannot happen (PackedLeft was taken from the
// stream's size), and the bytes it would leave are never taken.
__attribute__((noinline)) void Decoder::RefillInput() { PackedStream.Read(InputBuffer, InputSize); }

inline void Decoder::FillBits(int n) {
  unsigned buffer = (static_cast<unsigned>(BitBuffer) << n) & 0xFFFF;
  while (n > PendingBits) {
    n -= PendingBits;
    buffer |= (static_cast<unsigned>(PendingByte) << n) & 0xFFFF;
    PendingByte = ReadPackedByte();
    PendingBits = 8;
  }
  PendingBits = static_cast<uint16_t>(PendingBits - n);
  BitBuffer = static_cast<uint16_t>(buffer | (PendingByte >> PendingBits));
}

inline unsigned Decoder::TakeBits(int n) {
  unsigned value = n == 0 ? 0 : static_cast<unsigned>(BitBuffer) >> (16 - n);
  FillBits(n);
  return value;
}

Status Decoder::StreamEnded() const {
  return Damaged("packed stream ends after " + std::to_string(Written) + " of " + std::to_string(UnpackedSize) +
                 " bytes");
}

void Decoder::InitBitReader() {
  BitBuffer = PendingByte = PendingBits = 0;
  FillBits(16);
}

// ---- code tables -------------------------------------------------------------------------

// The first code of each length, left-aligned to 16 bits, in start[1..16]; start[17] is the sum
// of the code space the lengths take.
void CodeStarts(int symbolCount, const uint8_t* lengths, uint32_t (&start)[MaxCodeLength + 2]) {
  uint32_t count[MaxCodeLength + 1] = {};
  for (int s = 0; s < symbolCount; ++s) ++count[lengths[s]];
  start[1] = 0;
  for (int len = 1; len <= MaxCodeLength; ++len) start[len + 1] = start[len] + (count[len] << (16 - len));
}

// A code longer than the table: from its table slot on, one tree node per further bit, made
// when the slot is still empty (0, which no tree node number can be), then the symbol as leaf.
void Decoder::PlaceLongCode(uint16_t* slot, uint32_t code, int depth, uint32_t mask, unsigned& nextNode, int s) {
  for (; depth > 0; --depth, code <<= 1) {
    if (*slot == 0) {
      LeftChild[nextNode] = RightChild[nextNode] = 0;
      *slot = static_cast<uint16_t>(nextNode++);
    }
    slot = (code & mask) ? &RightChild[*slot] : &LeftChild[*slot];
  }
  *slot = static_cast<uint16_t>(s);
}

// Builds the direct table of a canonical code and the trees below it for longer codes. The
// lengths must fill the code space exactly: only a complete prefix code keeps every table entry
// inside its table and the trees within symbolCount - 1 nodes.
Status Decoder::BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint16_t* table) {
  uint32_t start[MaxCodeLength + 2];
  CodeStarts(symbolCount, lengths, start);
  if (start[MaxCodeLength + 1] > 0x10000) return Damaged("code lengths overfill the code space");
  if (start[MaxCodeLength + 1] < 0x10000) return Damaged("code lengths leave part of the code space unused");

  uint32_t weight[MaxCodeLength + 1];
  for (int len = 1; len <= MaxCodeLength; ++len) {
    if (len <= tableBits) start[len] >>= 16 - tableBits;
    weight[len] = len <= tableBits ? 1u << (tableBits - len) : 1u << (16 - len);
  }
  uint32_t tableSize = 1u << tableBits;
  uint32_t firstLong = start[tableBits + 1] >> (16 - tableBits);
  if (firstLong < tableSize) std::memset(table + firstLong, 0, (tableSize - firstLong) * sizeof *table);

  unsigned nextNode = static_cast<unsigned>(symbolCount);
  for (int s = 0; s < symbolCount; ++s) {
    int len = lengths[s];
    if (len == 0) continue;
    if (len <= tableBits) {
      std::fill(table + start[len], table + start[len] + weight[len], static_cast<uint16_t>(s));
    } else {
      uint16_t* slot = &table[start[len] >> (16 - tableBits)];
      PlaceLongCode(slot, start[len], len - tableBits, 1u << (15 - tableBits), nextNode, s);
    }
    start[len] += weight[len];
  }
  return {};
}

// A code sent with count 0: the only symbol follows in the count's width; it takes no bits.
Status Decoder::ReadSingleShortValue(int symbolCount, int countBits) {
  unsigned v = TakeBits(countBits);
  if (v >= static_cast<unsigned>(symbolCount)) {
    return Damaged("single symbol " + std::to_string(v) + " of a " + std::to_string(symbolCount) + "-symbol code");
  }
  std::memset(ShortLengths, 0, static_cast<size_t>(symbolCount));
  for (uint16_t& entry : ShortTable) entry = static_cast<uint16_t>(v);
  return {};
}

// 0..6 in three bits; 7 and up as 111, then one 1-bit per step above 7 and a closing 0-bit.
// BitBuffer shows 13 bits after the 111, so the run can claim up to 20: the caller rejects > 16.
int Decoder::ReadShortLength() {
  int c = BitBuffer >> 13;
  if (c == 7) {
    for (unsigned bit = 1u << 12; bit != 0 && (BitBuffer & bit) != 0; bit >>= 1) ++c;
  }
  FillBits(c < 7 ? 3 : c - 3);
  return c;
}

Status Decoder::ReadShortLengths(int symbolCount, int countBits, int zeroRunIndex) {
  int n = static_cast<int>(TakeBits(countBits));
  if (n == 0) return ReadSingleShortValue(symbolCount, countBits);
  if (n > symbolCount) {
    return Damaged(std::to_string(n) + " code lengths for a code of " + std::to_string(symbolCount) + " symbols");
  }
  int i = 0;
  while (i < n) {
    int c = ReadShortLength();
    if (c > MaxCodeLength) return Damaged("code length " + std::to_string(c) + " above 16");
    ShortLengths[i++] = static_cast<uint8_t>(c);
    if (i == zeroRunIndex) {
      // At most 3 zeros after entry 3, so i stays within the code's symbols.
      for (unsigned z = TakeBits(2); z > 0; --z) ShortLengths[i++] = 0;
    }
  }
  std::memset(ShortLengths + i, 0, static_cast<size_t>(symbolCount - i));
  return BuildDecodeTable(symbolCount, ShortLengths, ShortTableBits, ShortTable);
}

Status Decoder::ReadSingleLiteralValue() {
  unsigned v = TakeBits(LiteralCountBits);
  if (v >= static_cast<unsigned>(LiteralSymbols)) {
    return Damaged("single literal/length symbol " + std::to_string(v) + " of a 510-symbol code");
  }
  std::memset(LiteralLengths, 0, LiteralSymbols);
  for (int i = 0; i < LiteralTableSize; ++i) LiteralTable[i] = static_cast<uint16_t>(v);
  return {};
}

// Codes longer than 8 bits continue in the tree, one bit of BitBuffer's low byte per node.
unsigned Decoder::DecodeCodeLengthSymbol() {
  unsigned c = ShortTable[BitBuffer >> 8];
  for (unsigned bit = 1u << 7; c >= static_cast<unsigned>(CodeLengthSymbols); bit >>= 1) {
    c = (BitBuffer & bit) ? RightChild[c] : LeftChild[c];
  }
  FillBits(ShortLengths[c]);
  return c;
}

int Decoder::ReadZeroRun(unsigned c) {
  if (c == 0) return 1;
  if (c == ZeroRunShort) return static_cast<int>(TakeBits(4)) + 3;
  return static_cast<int>(TakeBits(9)) + 20;
}

Status Decoder::ReadLiteralLengths() {
  int n = static_cast<int>(TakeBits(LiteralCountBits));
  if (n == 0) return ReadSingleLiteralValue();
  if (n > LiteralSymbols) return Damaged(std::to_string(n) + " code lengths for a code of 510 symbols");
  int i = 0;
  while (i < n) {
    unsigned c = DecodeCodeLengthSymbol();
    if (c > ZeroRunLong) {
      LiteralLengths[i++] = static_cast<uint8_t>(c - 2);
      continue;
    }
    int zeros = ReadZeroRun(c);
    if (zeros > LiteralSymbols - i) return Damaged("a run of zero code lengths passes symbol 509");
    std::memset(LiteralLengths + i, 0, static_cast<size_t>(zeros));
    i += zeros;
  }
  std::memset(LiteralLengths + i, 0, static_cast<size_t>(LiteralSymbols - i));
  return BuildDecodeTable(LiteralSymbols, LiteralLengths, LiteralTableBits, LiteralTable);
}

Status Decoder::ReadBlockHead() {
  if (StreamOverrun()) return StreamEnded();
  BlockCodesLeft = static_cast<uint16_t>(TakeBits(16));
  auto codeLengths = ReadShortLengths(CodeLengthSymbols, CodeLengthCountBits, CodeLengthZeroRunIndex);
  if (!codeLengths) return codeLengths;
  if (auto literals = ReadLiteralLengths(); !literals) return literals;
  return ReadShortLengths(PositionSymbols, PositionCountBits, -1);
}

// ---- symbols and chunks ------------------------------------------------------------------

// Returns a literal/length symbol, or -1 when a block head was damaged (in BlockHeadStatus).
inline int Decoder::DecodeLiteral() {
  if (BlockCodesLeft == 0) {
    BlockHeadStatus = ReadBlockHead();
    if (!BlockHeadStatus) return -1;
  }
  BlockCodesLeft = static_cast<uint16_t>(BlockCodesLeft - 1);
  unsigned j = LiteralTable[BitBuffer >> 4];
  for (unsigned bit = 1u << 3; j >= static_cast<unsigned>(LiteralSymbols); bit >>= 1) {
    j = (BitBuffer & bit) ? RightChild[j] : LeftChild[j];
  }
  FillBits(LiteralLengths[j]);
  return static_cast<int>(j);
}

// The match distance minus 1.
inline unsigned Decoder::DecodePosition() {
  unsigned j = ShortTable[BitBuffer >> 8];
  for (unsigned bit = 1u << 7; j >= static_cast<unsigned>(PositionSymbols); bit >>= 1) {
    j = (BitBuffer & bit) ? RightChild[j] : LeftChild[j];
  }
  FillBits(ShortLengths[j]);
  if (j == 0) return 0;
  return (1u << (j - 1)) + TakeBits(static_cast<int>(j - 1));
}

// Copies the match under way, byte by byte and forwards (a distance shorter than the length
// repeats what it has just written), until it ends or the chunk is full. Returns the new r.
inline int Decoder::CopyMatch(uint8_t* window, int r, int count) {
  int n = count - r < MatchLeft ? count - r : MatchLeft;
  int pos = CopyPos;
  if (pos + n <= WindowSize) {
    const uint8_t* from = window + pos;
    uint8_t* to = window + r;
    for (int i = 0; i < n; ++i) to[i] = from[i];
    pos = (pos + n) & WindowMask;
  } else {
    for (int i = 0; i < n; ++i) {
      window[r + i] = window[pos];
      pos = (pos + 1) & WindowMask;
    }
  }
  CopyPos = static_cast<uint16_t>(pos);
  MatchLeft = static_cast<int16_t>(MatchLeft - n);
  return r + n;
}

Status Decoder::DecodeChunk(int count, uint8_t* window) {
  int r = 0;
  if (MatchLeft > 0) {
    r = CopyMatch(window, r, count);
    if (r == count) return {};
  }
  for (;;) {
    int c = DecodeLiteral();
    if (c < 0) return BlockHeadStatus;
    if (c <= 255) {
      window[r++] = static_cast<uint8_t>(c);
      if (r == count) return {};
      continue;
    }
    MatchLeft = static_cast<int16_t>(c - (256 - MinMatch));  // symbols 256..509: lengths 3..256
    CopyPos = static_cast<uint16_t>((r - static_cast<int>(DecodePosition()) - 1) & WindowMask);
    r = CopyMatch(window, r, count);
    if (r == count) return {};
  }
}

// A match that reaches before the file's first byte copies zeros: the window starts zeroed, so
// the output never depends on memory left over from elsewhere.
Status Decoder::DecodeToFile() {
  std::unique_ptr<uint8_t[]> SlideWindow(new (std::nothrow) uint8_t[WindowSize]());
  if (!SlideWindow) return Fail(ErrorKind::OutOfMemory, "out of memory for the decoder's window");
  InitBitReader();
  BlockCodesLeft = 0;
  MatchLeft = 0;
  for (int32_t remaining = UnpackedSize; remaining > 0;) {
    int n = remaining < WindowSize ? remaining : WindowSize;
    if (auto chunk = DecodeChunk(n, SlideWindow.get()); !chunk) return chunk;
    if (StreamOverrun()) return StreamEnded();
    if (auto write = OutputFile.Write(SlideWindow.get(), n); !write) return write;
    Written += n;
    remaining -= n;
  }
  return {};
}

Status Decoder::Run() {
  if (auto alloc = AllocDecoderState(); !alloc) return alloc;
  int64_t bitStreamSize = PackedStream.Size() - PackedStream.Position() - 4;
  if (bitStreamSize < 0) {
    return Damaged("packed block of " + std::to_string(bitStreamSize + 4) + " bytes is shorter than its size prefix");
  }
  if (bitStreamSize > INT32_MAX) return Damaged("packed block too large");
  PackedLeft = static_cast<int32_t>(bitStreamSize);
  uint8_t prefix[4];
  PackedStream.Read(prefix, 4);
  UnpackedSize = GetLeI32(prefix);
  Status result = DecodeToFile();
  FreeDecoderState();
  return result;
}

}  // namespace

Status LzhDecodeStream(MemoryStream& packedStream, OutputStream& outputFile) {
  Decoder decoder(packedStream, outputFile);
  return decoder.Run();
}

}  // namespace szybki
