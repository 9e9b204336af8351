// The -lh5- decoder: a bit reader refilled a machine word at a time from pieces of the file read
// through one fixed buffer, canonical Huffman codes looked up through a direct table (12 bits for
// literal/length, 8 for the others) with a small tree for longer codes, and a window that holds
// the previous 8192-byte chunk (the sliding dictionary) before the chunk being decoded, into which
// matches are copied a word at a time.
#include "lzh/lzh_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "format/bounded_reader.h"
#include "format/lzh_format.h"
#include "platform/bytes.h"
#include "platform/decimal.h"
#include "platform/memory_input_file.h"

namespace szybki {
namespace {

using namespace lzh;

constexpr int LiteralTableSize = 1 << LiteralTableBits;
constexpr int ShortTableSize = 1 << ShortTableBits;
constexpr int ShortLengthsSize = CodeLengthSymbols;

// Worst cases the fixed buffers must hold.
static_assert(TreeNodes >= 2 * LiteralSymbols - 1,
              "a complete code of n symbols has n - 1 inner nodes, numbered from n on");
static_assert(TreeNodes <= 0xFFFF, "node numbers are 16-bit table entries");
static_assert(ShortLengthsSize >= PositionSymbols, "the position code reuses ShortLengths");
static_assert(MaxCodeLength <= 16, "a code, its table index and its tree walk all lie in the 16-bit view");
static_assert((1 << (PositionSymbols - 2)) == WindowSize / 2, "symbol 13 reaches distance 8192");
static_assert(CodeLengthZeroRunIndex + 3 <= CodeLengthSymbols, "the 2-bit zero run stays inside the code");

// Code-length code symbols for runs of zero lengths; 0 is a single zero, 3..18 lengths 1..16.
constexpr int ZeroRunShort = 1;  // 4 more bits: 3..18 zeros
constexpr int ZeroRunLong = 2;   // 9 more bits: 20..531 zeros

// The decoding loop is built for speed in every build, the installer's too, whose other code is
// built small: an installation spends most of its time there (on 1,200 files about a tenth less
// time in all than with the loop built small, for some 2 KB of the installer).
#ifdef __OPTIMIZE_SIZE__
#define SZYBKI_DECODING_LOOP [[gnu::optimize("O2")]]
#else
#define SZYBKI_DECODING_LOOP
#endif

Status Damaged(const std::string& what) { return Fail(ErrorKind::Damaged, "damaged data: " + what); }

// The bit reader. Codes are looked up in a 16-bit view of the stream, most significant bit
// first; the bits behind the view wait in a machine word, so that a refill takes up to a word of
// bytes at once and a code costs a shift:
//   BitBuffer  the next BitCount bits of the stream, the next bit in the top bit. Its top 16 bits
//              are the view (View); the bits below them come from bytes already taken that the
//              view has not reached yet. Below the BitCount bits lie zeros or the stream's own
//              following bits (a word refill brings in a byte it does not count), so OR-ing the
//              next byte in at BitCount never changes a bit already there.
//   Refill guarantee: BitCount is at least 16 whenever a code is looked up, the view then being
//   exactly the next 16 bits.
//   Pieces: Input points at the next byte to take of the current piece of the stream (in the
//   BoundedReader's buffer), InputEnd just past the piece. Bytes are taken freely within a piece, but
//   the next piece is read only when fewer than 16 bits are left: exactly when a 16-bit reader
//   fed byte by byte would need the piece's first byte, so the file is read in the same pieces
//   at the same points and left at the same position. A piece that cannot be read ends the
//   stream there; ReadStatus keeps why, and is looked at where the overrun is.
//   Accounting: (bytes taken, past-end zeros included) * 8 == bits consumed + BitCount.
//   Past the end, zero bytes come in and are counted in BytesPastEnd, so the stream has been
//   overrun exactly when BytesPastEnd * 8 > BitCount. That costs nothing per bit; the test (and
//   that of ReadStatus) runs at every block head and before every chunk is written, so no byte
//   decoded from bits past the end, or past a failed read, reaches the output.
// The decoding loop copies the cursor into locals (the window's byte stores could otherwise
// alias it) and hands it back before every slow path.
// 64 bits on every target, i686 included: a refill then brings at least 40 bits beyond the 16 in
// view, enough for a length code, its position code and the position's extra bits.
using BitWord = uint64_t;
constexpr unsigned WordBits = sizeof(BitWord) * 8;
constexpr unsigned ViewBits = 16;
static_assert(WordBits >= ViewBits + 16, "a refill below 16 bits takes at least two bytes");
static_assert(BoundedReadPiece % sizeof(BitWord) == 0, "a piece holds whole refill words");

struct BitCursor {
  BitWord BitBuffer = 0;
  unsigned BitCount = 0;
  const uint8_t* Input = nullptr;
  const uint8_t* InputEnd = nullptr;

  unsigned View() const { return static_cast<unsigned>(BitBuffer >> (WordBits - ViewBits)); }
  // The next n bits (1 to 16) as a number.
  unsigned Top(unsigned n) const { return static_cast<unsigned>(BitBuffer >> (WordBits - n)); }
  void Drop(unsigned n) {
    BitBuffer <<= n;
    BitCount -= n;
  }
  void AddByte(uint8_t byte) {
    BitBuffer |= static_cast<BitWord>(byte) << (WordBits - 8 - BitCount);
    BitCount += 8;
  }
  // A word of the piece at once: as many whole bytes as fit are counted, and the part of the
  // next byte that fits is let in uncounted (see the bit reader's invariant). False when the
  // piece has less than a word left.
  bool RefillFromPiece() {
    if (InputEnd - Input < static_cast<ptrdiff_t>(sizeof(BitWord))) return false;
    BitWord word;
    std::memcpy(&word, Input, sizeof word);
    BitBuffer |= BigEndian(word) >> BitCount;
    Input += (WordBits - 1 - BitCount) / 8;
    BitCount |= WordBits - 8;  // BitCount + 8 * the bytes taken: the same low three bits, topped up
    return true;
  }
  static BitWord BigEndian(BitWord word) {
    if constexpr (sizeof(BitWord) == 8) return static_cast<BitWord>(__builtin_bswap64(word));
    return static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(word)));
  }
};

// Decode-table entries (of LiteralTable and ShortTable) carry the code's length beside the
// symbol, so that one lookup gives both: the low bits the length of a code the table resolves,
// the bits from EntrySymbolShift on a symbol (below the code's symbol count) or a tree node (from
// it on). Node entries and the entries of a single-symbol code have length 0. The length at the
// bottom is the shift that drops the code as it stands, and a literal is any entry below
// FirstMatchEntry, so the decoding loop tests and uses an entry without unpacking it first.
constexpr int EntrySymbolShift = 6;
constexpr unsigned EntryLengthMask = (1u << EntrySymbolShift) - 1;
constexpr unsigned FirstMatchEntry = 256u << EntrySymbolShift;
static_assert(MaxCodeLength <= static_cast<int>(EntryLengthMask), "a code's length fits below the symbol");
static_assert(((TreeNodes - 1) << EntrySymbolShift) <= 0xFFFF, "table entries stay 16-bit");

constexpr uint16_t Entry(unsigned symbol, unsigned length) {
  return static_cast<uint16_t>(symbol << EntrySymbolShift | length);
}

// The lengths of one code: how many codes there are of each length, and the symbols that have a
// code, so that the table is built from them without another pass over all of the code's
// symbols. Tallied as the lengths are read (Clear, then Add for each length but 0) and put in the
// order of the codes' slots when the table is built (Take).
struct LengthTally {
  uint32_t Count[MaxCodeLength + 1];
  uint16_t Used[LiteralSymbols];
  int UsedCount;

  void Clear() {
    std::memset(Count, 0, sizeof Count);
    UsedCount = 0;
  }
  void Add(int symbol, int length) {
    ++Count[length];
    Used[UsedCount++] = static_cast<uint16_t>(symbol);
  }
  // Used in the order of the codes' slots: by length, then by symbol (a stable counting sort).
  void Take(const uint8_t* lengths) {
    int at[MaxCodeLength + 2];
    at[1] = 0;
    for (int len = 1; len <= MaxCodeLength; ++len) at[len + 1] = at[len] + static_cast<int>(Count[len]);
    uint16_t ordered[LiteralSymbols];
    for (int u = 0; u < UsedCount; ++u) ordered[at[lengths[Used[u]]]++] = Used[u];
    std::memcpy(Used, ordered, static_cast<size_t>(UsedCount) * sizeof *Used);
  }
};

struct LargeTables;

// A distance in one lookup: the entry for the next 8 bits of the position code gives, for a code
// the table resolves, how many bits its code and extra bits take together, and what to add to
// those bits read as one number (the code's own bits, weighted by the extra bits below them,
// taken away) to make the distance. A longer code, or one of no bits, is marked for the two-step
// path by more bits than the reader ever holds.
struct DistanceEntry {
  uint32_t bits;  // first, the low half of the entry read as one word: the shift that drops them
  uint32_t offset;
};
constexpr uint32_t DistanceTwoSteps = 255;

// One call's decoder state: the bit reader, the current block's code tables and how many of its
// symbols are left. The routines read a block in the order it is stored: its symbol count, the
// code-length code, the literal/length code, the position code, then the symbols. The state
// lives on the caller's stack, so nothing is shared between calls.
class Decoder {
 public:
  Decoder(InputFile& packed, int32_t packedSize, OutputStream& output)
      : PackedSize(packedSize),
        PackedFile(packed),
        PackedStream(packed, packedSize > 4 ? packedSize - 4 : 0),
        OutputFile(output) {}
  // For one segment: the `rangeBytes` bytes of the stream from the file's position, which hold it.
  Decoder(InputFile& packed, int32_t rangeBytes, OutputStream& output, const LzhSegment& segment)
      : PackedSize(rangeBytes + 4),
        PackedFile(packed),
        PackedStream(packed, rangeBytes),
        OutputFile(output),
        RangeBytes(rangeBytes),
        StartShift(static_cast<unsigned>(segment.startBit % 8)),
        CheckReach(segment.startBit > 0) {}
  ~Decoder() { FreeDecoderState(); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  Status Run();
  Status RunSegment(const LzhSegment& segment);

 private:
  Status AllocDecoderState();
  void FreeDecoderState();

  uint8_t ReadPackedByte(BitCursor& bits);
  bool RefillInput(BitCursor& bits);
  void Refill(BitCursor& bits);
  void TopUp(BitCursor& bits);
  BitCursor RefillSlowly(BitCursor bits);
  void FillBits(BitCursor& bits, unsigned n);
  unsigned TakeBits(unsigned n);
  void InitBitReader();
  bool StreamOverrun() const { return BytesPastEnd * 8 > Reader.BitCount; }
  Status StreamEnded() const;
  Status CheckInput() const;
  Status ReadSizePrefix();

  Status BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint16_t* table);
  bool ReadLiteralLengthSymbols(int n);
  void PlaceLongCode(uint16_t* slot, uint32_t code, int depth, uint32_t mask, unsigned& nextNode, int s);
  unsigned WalkTree(const BitCursor& bits, unsigned s, int tableBits, unsigned symbolCount) const;
  unsigned LookUp(BitCursor& bits, const uint16_t* table, int tableBits, unsigned symbolCount,
                  const uint8_t* const& lengths) const;
  Status ReadShortLengths(int symbolCount, int countBits, int zeroRunIndex);
  Status ReadSingleShortValue(int symbolCount, int countBits);
  int ReadShortLength();
  Status ReadLiteralLengths();
  Status ReadSingleLiteralValue();
  Status ReadBlockHead();
  bool StartBlock();
  bool StartBlockIfDone(BitCursor& bits, uint16_t& codesLeft);
  unsigned DecodePosition(BitCursor& bits);
  void BuildDistanceTable();
  unsigned DecodeDistance(BitCursor& bits);
  Status DecodeChunk(int count, uint8_t* __restrict window, int at);
  Status DecodeFirstChunk(int count, uint8_t* window, int at);
  // Segment: for RunSegment, the one way through that starts inside the stream and checks a
  // segment's first chunk; the whole stream's (and the installer's) has none of it.
  template <bool Segment>
  Status DecodeToFile();
  int64_t BitsTaken() const;
  Status CheckSegmentEnd(const LzhSegment& segment) const;

  int32_t UnpackedSize = 0;
  int32_t PackedSize;          // the whole block's, prefix included
  InputFile& PackedFile;       // at the block's start: the prefix, then the bit stream
  BoundedReader PackedStream;  // the bit stream; its Left() is how many of its bytes are not taken yet
  OutputStream& OutputFile;
  BitCursor Reader;               // the bits in hand and the place in the stream's current piece
  LargeTables* Tables = nullptr;  // LeftChild, RightChild, LiteralTable and LiteralLengths point into it
  uint16_t* LeftChild = nullptr;
  uint16_t* RightChild = nullptr;
  uint16_t ShortTable[ShortTableSize] = {};
  DistanceEntry DistanceTable[ShortTableSize] = {};  // the position code, for DecodeDistance
  uint8_t ShortLengths[ShortLengthsSize] = {};
  LengthTally Tally;  // the code being read, for BuildDecodeTable
  uint16_t* LiteralTable = nullptr;
  uint8_t* LiteralLengths = nullptr;
  uint16_t BlockCodesLeft = 0;
  int Carried = 0;  // bytes of the next chunk a match has already written

  uint32_t BytesPastEnd = 0;  // zero bytes handed out after the stream's last byte
  int64_t Written = 0;        // bytes of the file handed to OutputFile
  Status BlockHeadStatus;     // why StartBlockIfDone could not read a block head
  Status ReadStatus;          // why the file could not give the next piece

  // A segment's (LzhDecodeSegment): its bytes, the bits of its first byte before its first block
  // head, and whether a match may not reach back before its first byte (every segment but the
  // stream's first).
  int32_t RangeBytes = 0;
  unsigned StartShift = 0;
  bool CheckReach = false;
};

// ---- state -------------------------------------------------------------------------------

// The tables too large for the stack, in one allocation. Not cleared: every entry is written
// before it is read (a block head builds the whole of its tables before any symbol is decoded,
// and a tree node's children are cleared as the node is made).
struct LargeTables {
  uint16_t Literal[LiteralTableSize];
  uint16_t Left[TreeNodes];
  uint16_t Right[TreeNodes];
  uint8_t LiteralLengths[LiteralSymbols];
};

Status Decoder::AllocDecoderState() {
  FreeDecoderState();
  Tables = new (std::nothrow) LargeTables;
  if (!PackedStream.Ready() || Tables == nullptr) {
    return Fail(ErrorKind::OutOfMemory, "out of memory for the decoder's tables");
  }
  LiteralTable = Tables->Literal;
  LeftChild = Tables->Left;
  RightChild = Tables->Right;
  LiteralLengths = Tables->LiteralLengths;
  std::memset(ShortTable, 0, sizeof ShortTable);
  std::memset(ShortLengths, 0, sizeof ShortLengths);
  Reader = BitCursor{};
  BlockCodesLeft = 0;
  Carried = 0;
  BytesPastEnd = 0;
  Written = 0;
  return {};
}

void Decoder::FreeDecoderState() {
  delete Tables;
  Tables = nullptr;
}

// ---- bit reader --------------------------------------------------------------------------

// The next byte of the stream, reading the next piece when the current one is used up; 0 past
// the stream's end, or past a piece that could not be read.
uint8_t Decoder::ReadPackedByte(BitCursor& bits) {
  if (bits.Input == bits.InputEnd && !RefillInput(bits)) {
    ++BytesPastEnd;
    return 0;
  }
  return *bits.Input++;
}

// False at the stream's end, and when the file fails to give the piece (why, in ReadStatus).
bool Decoder::RefillInput(BitCursor& bits) {
  if (PackedStream.Left() == 0 || !ReadStatus) return false;
  Result<std::span<const uint8_t>> piece = PackedStream.NextPiece();
  if (!piece) {
    ReadStatus = std::unexpected(piece.error());
    return false;
  }
  bits.Input = piece->data();
  bits.InputEnd = piece->data() + piece->size();
  return true;
}

// Called with fewer than 16 bits left; afterwards there are at least 16.
inline void Decoder::Refill(BitCursor& bits) {
  if (!bits.RefillFromPiece()) bits = RefillSlowly(bits);
}

// Called with any number of bits left: a word of the piece whenever it has one (no test of the
// bit count, which a decoding loop would mispredict), the slow path only below 16 bits, so the
// next piece is still read at the same point. Afterwards there are at least 16.
[[gnu::always_inline]] inline void Decoder::TopUp(BitCursor& bits) {
  if (!bits.RefillFromPiece() && bits.BitCount < ViewBits) [[unlikely]]
    bits = RefillSlowly(bits);
}

// Out of line: the last bytes of a piece, one at a time, then the next piece or the zeros past
// the end, only as far as the 16 bits in view need them. The cursor goes by value, so that the
// decoding loop's copy of it can stay in registers.
__attribute__((noinline)) BitCursor Decoder::RefillSlowly(BitCursor bits) {
  while (bits.BitCount <= WordBits - 8 && bits.Input < bits.InputEnd) bits.AddByte(*bits.Input++);
  while (bits.BitCount < ViewBits) bits.AddByte(ReadPackedByte(bits));
  return bits;
}

inline void Decoder::FillBits(BitCursor& bits, unsigned n) {
  bits.Drop(n);
  if (bits.BitCount < ViewBits) Refill(bits);
}

inline unsigned Decoder::TakeBits(unsigned n) {
  unsigned value = n == 0 ? 0 : Reader.Top(n);
  FillBits(Reader, n);
  return value;
}

Status Decoder::StreamEnded() const {
  return Damaged("packed stream ends after " + Decimal(Written) + " of " + Decimal(UnpackedSize) + " bytes");
}

// Whether the bits decoded so far all came from the stream as the file holds it.
Status Decoder::CheckInput() const {
  if (!ReadStatus) return ReadStatus;
  return StreamOverrun() ? StreamEnded() : Status{};
}

void Decoder::InitBitReader() {
  Reader.BitBuffer = 0;
  Reader.BitCount = 0;
  Refill(Reader);
}

// ---- code tables -------------------------------------------------------------------------

// The first code of each length, left-aligned to 16 bits, in start[1..16]; start[17] is the sum
// of the code space the lengths take.
void CodeStarts(const LengthTally& tally, uint32_t (&start)[MaxCodeLength + 2]) {
  start[1] = 0;
  for (int len = 1; len <= MaxCodeLength; ++len) start[len + 1] = start[len] + (tally.Count[len] << (16 - len));
}

// A code longer than the table: from its table slot on, one tree node per further bit, made
// when the slot is still empty (0, which no tree node number can be), then the symbol as leaf.
// The table slot holds its node as an entry, the children plain numbers.
SZYBKI_DECODING_LOOP void Decoder::PlaceLongCode(uint16_t* slot, uint32_t code, int depth, uint32_t mask,
                                                 unsigned& nextNode, int s) {
  if (*slot == 0) {
    LeftChild[nextNode] = RightChild[nextNode] = 0;
    *slot = Entry(nextNode++, 0);
  }
  unsigned node = *slot >> EntrySymbolShift;
  for (;; code <<= 1) {
    uint16_t* child = (code & mask) ? &RightChild[node] : &LeftChild[node];
    if (--depth == 0) {
      *child = static_cast<uint16_t>(s);
      return;
    }
    if (*child == 0) {
      LeftChild[nextNode] = RightChild[nextNode] = 0;
      *child = static_cast<uint16_t>(nextNode++);
    }
    node = *child;
  }
}

// The table slots of one code: a run of `count` entries (a power of two) that starts at a multiple
// of it, so a run of four or more is whole aligned 8-byte words, and one of eight or more whole
// 16-byte words. `end` is where the table's slots of codes it resolves end.
// The codes come in the order of their slots (LengthTally::Take), so a run shorter than a
// 16-byte word is written as one all the same: what it writes past its end the runs after it
// overwrite. Only at `end` (the slots of longer codes, or the table's end) is a short run
// written entry by entry.
inline void FillEntries(uint16_t* at, uint32_t count, uint16_t entry, const uint16_t* end) {
  const uint64_t four = entry * 0x0001000100010001ull;
  const uint64_t eight[2] = {four, four};
  if (count >= 8 || at + 8 <= end) {
    uint32_t i = 0;
    do {
      std::memcpy(at + i, eight, sizeof eight);
      i += 8;
    } while (i < count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) at[i] = entry;
}

// Builds the direct table of a canonical code and the trees below it for longer codes. The
// lengths must fill the code space exactly: only a complete prefix code keeps every table entry
// inside its table and the trees within symbolCount - 1 nodes.
SZYBKI_DECODING_LOOP Status Decoder::BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits,
                                                      uint16_t* table) {
  Tally.Take(lengths);
  uint32_t start[MaxCodeLength + 2];
  CodeStarts(Tally, start);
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
  for (int u = 0; u < Tally.UsedCount; ++u) {
    const int s = Tally.Used[u];
    const int len = lengths[s];
    if (len <= tableBits) {
      FillEntries(table + start[len], weight[len], Entry(static_cast<unsigned>(s), static_cast<unsigned>(len)),
                  table + firstLong);
    } else {
      uint16_t* slot = &table[start[len] >> (16 - tableBits)];
      PlaceLongCode(slot, start[len], len - tableBits, 1u << (15 - tableBits), nextNode, s);
    }
    start[len] += weight[len];
  }
  return {};
}

// One symbol of a code: its table entry, then for codes longer than the table one bit of the
// view per tree node; the code's bits are dropped, not refilled.
// The lengths go by reference so that the decoding loop loads them only for a long code.
inline unsigned Decoder::LookUp(BitCursor& bits, const uint16_t* table, int tableBits, unsigned symbolCount,
                                const uint8_t* const& lengths) const {
  unsigned entry = table[bits.Top(static_cast<unsigned>(tableBits))];
  unsigned s = entry >> EntrySymbolShift;
  unsigned len = entry & EntryLengthMask;
  if (s >= symbolCount) [[unlikely]] {
    s = WalkTree(bits, s, tableBits, symbolCount);
    len = lengths[s];
  }
  bits.Drop(len);
  return s;
}

// The rest of a code longer than the table, from its table entry's node s: one bit of the view
// per node, down to the symbol.
inline unsigned Decoder::WalkTree(const BitCursor& bits, unsigned s, int tableBits, unsigned symbolCount) const {
  const unsigned view = bits.View();
  for (unsigned bit = 1u << (15 - tableBits); s >= symbolCount; bit >>= 1) {
    s = (view & bit) ? RightChild[s] : LeftChild[s];
  }
  return s;
}

// A code sent with count 0: the only symbol follows in the count's width; it takes no bits.
Status Decoder::ReadSingleShortValue(int symbolCount, int countBits) {
  unsigned v = TakeBits(static_cast<unsigned>(countBits));
  if (v >= static_cast<unsigned>(symbolCount)) {
    return Damaged("single symbol " + Decimal(v) + " of a " + Decimal(symbolCount) + "-symbol code");
  }
  std::memset(ShortLengths, 0, static_cast<size_t>(symbolCount));
  for (uint16_t& entry : ShortTable) entry = Entry(v, 0);
  return {};
}

// 0..6 in three bits; 7 and up as 111, then one 1-bit per step above 7 and a closing 0-bit.
// The view shows 13 bits after the 111, so the run can claim up to 20: the caller rejects > 16.
int Decoder::ReadShortLength() {
  unsigned view = Reader.View();
  int c = static_cast<int>(view >> 13);
  if (c == 7) {
    for (unsigned bit = 1u << 12; bit != 0 && (view & bit) != 0; bit >>= 1) ++c;
  }
  FillBits(Reader, static_cast<unsigned>(c < 7 ? 3 : c - 3));
  return c;
}

Status Decoder::ReadShortLengths(int symbolCount, int countBits, int zeroRunIndex) {
  int n = static_cast<int>(TakeBits(static_cast<unsigned>(countBits)));
  if (n == 0) return ReadSingleShortValue(symbolCount, countBits);
  if (n > symbolCount) {
    return Damaged(Decimal(n) + " code lengths for a code of " + Decimal(symbolCount) + " symbols");
  }
  Tally.Clear();
  int i = 0;
  while (i < n) {
    int c = ReadShortLength();
    if (c > MaxCodeLength) return Damaged("code length " + Decimal(c) + " above 16");
    if (c != 0) Tally.Add(i, c);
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
    return Damaged("single literal/length symbol " + Decimal(v) + " of a 510-symbol code");
  }
  std::memset(LiteralLengths, 0, LiteralSymbols);
  for (int i = 0; i < LiteralTableSize; ++i) LiteralTable[i] = Entry(v, 0);
  return {};
}

// The n lengths, zeros after them, through a copy of the cursor (the length stores could
// otherwise alias it); false when a run of zeros passes symbol 509.
SZYBKI_DECODING_LOOP bool Decoder::ReadLiteralLengthSymbols(int n) {
  BitCursor bits = Reader;
  Tally.Clear();
  int i = 0;
  while (i < n) {
    const unsigned c = LookUp(bits, ShortTable, ShortTableBits, CodeLengthSymbols, ShortLengths);
    FillBits(bits, 0);
    if (c > ZeroRunLong) {
      Tally.Add(i, static_cast<int>(c - 2));
      LiteralLengths[i++] = static_cast<uint8_t>(c - 2);
      continue;
    }
    int zeros = 1;
    if (c != 0) {
      const unsigned extraBits = c == ZeroRunShort ? 4 : 9;
      zeros = static_cast<int>(bits.Top(extraBits)) + (c == ZeroRunShort ? 3 : 20);
      FillBits(bits, extraBits);
    }
    if (zeros > LiteralSymbols - i) return false;  // the decoding ends here: the cursor is not needed
    std::memset(LiteralLengths + i, 0, static_cast<size_t>(zeros));
    i += zeros;
  }
  Reader = bits;
  std::memset(LiteralLengths + i, 0, static_cast<size_t>(LiteralSymbols - i));
  return true;
}

Status Decoder::ReadLiteralLengths() {
  int n = static_cast<int>(TakeBits(LiteralCountBits));
  if (n == 0) return ReadSingleLiteralValue();
  if (n > LiteralSymbols) return Damaged(Decimal(n) + " code lengths for a code of 510 symbols");
  if (!ReadLiteralLengthSymbols(n)) return Damaged("a run of zero code lengths passes symbol 509");
  return BuildDecodeTable(LiteralSymbols, LiteralLengths, LiteralTableBits, LiteralTable);
}

Status Decoder::ReadBlockHead() {
  if (Status input = CheckInput(); !input) return input;
  BlockCodesLeft = static_cast<uint16_t>(TakeBits(16));
  auto codeLengths = ReadShortLengths(CodeLengthSymbols, CodeLengthCountBits, CodeLengthZeroRunIndex);
  if (!codeLengths) return codeLengths;
  if (auto literals = ReadLiteralLengths(); !literals) return literals;
  if (auto positions = ReadShortLengths(PositionSymbols, PositionCountBits, -1); !positions) return positions;
  BuildDistanceTable();
  return {};
}

// ---- symbols and chunks ------------------------------------------------------------------

// Out of the decoding loop: a block head read through Reader; false (the reason in
// BlockHeadStatus) when it is damaged.
__attribute__((noinline)) bool Decoder::StartBlock() {
  BlockHeadStatus = ReadBlockHead();
  return BlockHeadStatus.has_value();
}

// Reads the next block head when the block's codes are used up; false (the reason in
// BlockHeadStatus) when it is damaged. codesLeft is the loop's copy of BlockCodesLeft; a block
// head is read through Reader.
[[gnu::always_inline]] inline bool Decoder::StartBlockIfDone(BitCursor& bits, uint16_t& codesLeft) {
  if (codesLeft == 0) [[unlikely]] {
    Reader = bits;
    if (!StartBlock()) return false;
    bits = Reader;
    codesLeft = BlockCodesLeft;
  }
  return true;
}

// The match distance minus 1.
[[gnu::always_inline]] inline unsigned Decoder::DecodePosition(BitCursor& bits) {
  if (bits.BitCount < ViewBits) Refill(bits);
  unsigned j = LookUp(bits, ShortTable, ShortTableBits, PositionSymbols, ShortLengths);
  if (j <= 1) return j;
  if (bits.BitCount < ViewBits) Refill(bits);
  unsigned extra = bits.Top(j - 1);
  bits.Drop(j - 1);
  return (1u << (j - 1)) + extra;
}

// What a position symbol's code stands for: the distance of its first match and how many extra
// bits follow the code.
struct PositionSymbol {
  uint32_t first;
  uint32_t extra;
};
constexpr std::array<PositionSymbol, PositionSymbols> MakePositionSymbols() {
  std::array<PositionSymbol, PositionSymbols> p{};
  for (unsigned s = 0; s < PositionSymbols; ++s) {
    const unsigned extra = s <= 1 ? 0 : s - 1;
    p[s] = {(s <= 1 ? s : 1u << extra) + 1, extra};
  }
  return p;
}
constexpr std::array<PositionSymbol, PositionSymbols> PositionSymbolTable = MakePositionSymbols();

// Run by run of ShortTable: a code of length len takes an aligned run of 2^(8 - len) entries, a
// tree node one entry. A code of length 0 (the only symbol of its code) and a tree node take the
// two-step path, so the one-step path always has bits to take.
SZYBKI_DECODING_LOOP void Decoder::BuildDistanceTable() {
  for (int i = 0; i < ShortTableSize;) {
    const unsigned s = ShortTable[i] >> EntrySymbolShift;
    const unsigned len = ShortTable[i] & EntryLengthMask;
    int run = 1;
    DistanceEntry entry{DistanceTwoSteps, 0};
    if (s < static_cast<unsigned>(PositionSymbols) && len != 0) {
      run = ShortTableSize >> len;
      const PositionSymbol p = PositionSymbolTable[s];
      const uint32_t code = static_cast<uint32_t>(i) >> (ShortTableBits - len);
      entry = {len + p.extra, p.first - (code << p.extra)};
    }
    for (const int end = i + run; i < end; ++i) DistanceTable[i] = entry;
  }
}

// The match distance (1 to 8192): in one step when the bits in hand hold the code and its extra
// bits, else code and extra bits each after the refill they may need.
[[gnu::always_inline]] inline unsigned Decoder::DecodeDistance(BitCursor& bits) {
  // Looked up before the test for a refill (mispredicted often, the bits left being close to
  // random), so that the lookup is not thrown away with what follows the test; again after a refill.
  DistanceEntry entry = DistanceTable[bits.Top(ShortTableBits)];
  asm volatile("" : "+r"(entry.bits), "+r"(entry.offset));  // kept before the test
  if (bits.BitCount < ViewBits) {
    Refill(bits);
    entry = DistanceTable[bits.Top(ShortTableBits)];
  }
  if (entry.bits > bits.BitCount) [[unlikely]]
    return DecodePosition(bits) + 1;
  const auto taken = static_cast<uint32_t>(bits.BitBuffer >> (WordBits - entry.bits));
  bits.Drop(entry.bits);
  return entry.offset + taken;
}

// The window: the sliding dictionary (WindowSize bytes, zeros before the file's first chunk),
// then room for WindowChunks chunks decoded one after the other, then room for a match that runs
// past the last chunk's end and for the last word of a word copy. Every match source then lies at
// a plain index below the destination, with no wrap-around; the bytes a match brings past its
// chunk's end are the next chunk's first bytes. When the room is used up, the last chunk and what
// ran past it slide down to the front.
constexpr int WindowChunks = 8;
constexpr int WindowSlack = MaxMatch + 32;
constexpr int WindowBytes = (1 + WindowChunks) * WindowSize + WindowSlack;

// Distance d < 8 repeats with period d, so also with period RepeatStep[d] >= 8, a whole multiple
// of d: past the first RepeatStep[d] bytes a match copies whole words from that far back.
constexpr uint8_t RepeatStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

inline void CopyWord(uint8_t* to, const uint8_t* from) {
  uint64_t word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
}

// 16 bytes for a distance of 16 or more, where they do not overlap what they are copied to. On
// i686 as two 8-byte words: -Os makes a 16-byte copy a `rep movs` through the stack there, which
// cost the installer about a fifth of its decoding time.
[[gnu::always_inline]] inline void CopyWords16(uint8_t* to, const uint8_t* from) {
#ifdef __i386__
  CopyWord(to, from);
  CopyWord(to + 8, from + 8);
#else
  uint8_t words[16];
  std::memcpy(words, from, sizeof words);
  std::memcpy(to, words, sizeof words);
#endif
}

// A match of n bytes at distance d to `to`, with the bytes of a byte-by-byte forward copy (a
// distance shorter than the length repeats what it has just written). Each word is read only
// after every byte it holds is final; the last word may write up to 15 bytes past the match, into
// the part of the window that is yet to be decoded.
[[gnu::always_inline]] inline void CopyMatch(uint8_t* to, int d, int n) {
  if (d >= 16) {
    const uint8_t* from = to - d;
    CopyWords16(to, from);
    for (int i = 16; i < n; i += 16) CopyWords16(to + i, from + i);
    return;
  }
  if (d >= 8) {
    const uint8_t* from = to - d;
    CopyWord(to, from);
    CopyWord(to + 8, from + 8);
    for (int i = 16; i < n; i += 8) CopyWord(to + i, from + i);
    return;
  }
  if (d == 1) {  // a run of one byte: words of it, with no call for the short runs most are
    const uint64_t run = to[-1] * 0x0101010101010101ull;
    for (int i = 0; i < n; i += 8) std::memcpy(to + i, &run, sizeof run);
    return;
  }
  // Each word copied from d back makes its first d bytes final (the rest is overwritten next),
  // until RepeatStep[d] bytes are; from then on whole words come from that far back.
  const int step = RepeatStep[d];
  int i = 0;
  for (; i < step && i < n; i += d) CopyWord(to + i, to + i - d);
  for (; i < n; i += 8) CopyWord(to + i, to + i - step);
}

// Decodes the chunk of `count` bytes at window + at, after the Carried bytes a match
// already brought into it; Carried then holds how many bytes the chunk's last match ran past it.
// The window is only reached through `window` here; saying so (restrict) lets the compiler keep
// the tables' addresses in registers across the byte stores.
SZYBKI_DECODING_LOOP Status Decoder::DecodeChunk(int count, uint8_t* __restrict window, int at) {
  uint8_t* const out = window + at;
  int r = Carried;
  if (r >= count) {
    Carried = r - count;
    return {};
  }
  BitCursor bits = Reader;
  uint16_t codesLeft = BlockCodesLeft;
  unsigned entry;
  for (;;) {
    TopUp(bits);
    if (!StartBlockIfDone(bits, codesLeft)) return BlockHeadStatus;
    // Literals: as many as the bits in hand cover without a refill, within the block. The entry is
    // used as it stands: below FirstMatchEntry a literal, its code's length at the bottom.
    entry = LiteralTable[bits.Top(LiteralTableBits)];
  haveEntry:  // entry: the literal/length table's, for the bits in view
    for (;;) {
      codesLeft = static_cast<uint16_t>(codesLeft - 1);
      // The entry after the code is looked up before the test of literal or length, which the
      // data makes unpredictable: work before it in the program is not thrown away when it is
      // mispredicted. It is used only for a literal the loop goes on after (the bits then in view).
      unsigned next = LiteralTable[(bits.BitBuffer << (entry & EntryLengthMask)) >> (WordBits - LiteralTableBits)];
      asm volatile("" : "+r"(next));  // kept where it is, not moved after the test
      if (entry >= FirstMatchEntry) break;
      bits.Drop(entry & EntryLengthMask);
      out[r++] = static_cast<uint8_t>(entry >> EntrySymbolShift);
      if (r == count) goto chunkFull;
      if (bits.BitCount < ViewBits || codesLeft == 0) goto nextSymbol;
      entry = next;
    }
    {
      unsigned c = entry >> EntrySymbolShift;
      if (c >= static_cast<unsigned>(LiteralSymbols)) [[unlikely]] {
        c = WalkTree(bits, c, LiteralTableBits, LiteralSymbols);
        bits.Drop(LiteralLengths[c]);
        if (c <= 255) {
          out[r++] = static_cast<uint8_t>(c);
          if (r == count) goto chunkFull;
          goto nextSymbol;
        }
      } else {
        bits.Drop(entry & EntryLengthMask);
      }
      int length = static_cast<int>(c) - (256 - MinMatch);  // symbols 256..509: lengths 3..256
      int distance = static_cast<int>(DecodeDistance(bits));
      uint8_t* const to = out + r;
      r += length;
      // The next entry is looked up before the copy, whose tests of distance and length the
      // processor often mispredicts: work that comes before them in the program is not thrown
      // away with what follows them. It is used only if the block and the chunk go on.
      TopUp(bits);
      const unsigned next = LiteralTable[bits.Top(LiteralTableBits)];
      CopyMatch(to, distance, length);
      if (r >= count) break;
      if (codesLeft != 0) {
        entry = next;
        goto haveEntry;
      }
    }
  nextSymbol:;
  }
chunkFull:
  if (bits.BitCount < ViewBits) Refill(bits);
  Reader = bits;
  BlockCodesLeft = codesLeft;
  Carried = r - count;
  return {};
}

// A match that reaches before the file's first byte copies zeros: the dictionary starts zeroed,
// and every other byte of the window is written before it is read, so the output never depends on
// memory left over from elsewhere.
template <bool Segment>
Status Decoder::DecodeToFile() {
  std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[WindowBytes]);
  if (!window) return Fail(ErrorKind::OutOfMemory, "out of memory for the decoder's window");
  std::memset(window.get(), 0, WindowSize);
  InitBitReader();
  if constexpr (Segment) FillBits(Reader, StartShift);
  BlockCodesLeft = 0;
  Carried = 0;
  int at = WindowSize;
  for (int32_t remaining = UnpackedSize; remaining > 0;) {
    int n = remaining < WindowSize ? remaining : WindowSize;
    Status chunk;
    if constexpr (Segment) {
      chunk = CheckReach && Written == 0 ? DecodeFirstChunk(n, window.get(), at) : DecodeChunk(n, window.get(), at);
    } else {
      chunk = DecodeChunk(n, window.get(), at);
    }
    if (!chunk) return chunk;
    if (Status input = CheckInput(); !input) return input;
    if (auto write = OutputFile.Write(window.get() + at, n); !write) return write;
    Written += n;
    remaining -= n;
    at += n;  // only a whole chunk has a successor
    if (at == WindowBytes - WindowSlack) {
      std::memmove(window.get(), window.get() + at - WindowSize, static_cast<size_t>(WindowSize + Carried));
      at = WindowSize;
    }
  }
  return {};
}

Status Decoder::Run() {
  if (PackedSize < 4) {
    return Damaged("packed block of " + Decimal(PackedSize) + " bytes is shorter than its size prefix");
  }
  if (auto alloc = AllocDecoderState(); !alloc) return alloc;
  if (Status prefix = ReadSizePrefix(); !prefix) return prefix;
  Status result = DecodeToFile<false>();
  FreeDecoderState();
  return result;
}

// ---- segments ----------------------------------------------------------------------------

// A segment's first chunk, symbol by symbol: a match there may reach no further back than the
// segment's first byte (the window before it is the previous segment's, which this decoder never
// saw). Past the first WindowSize bytes no distance can reach back that far, so the rest of the
// segment goes through DecodeChunk (the longest distance is WindowSize, see the static_asserts at
// the top, and a chunk is a window's worth).
Status Decoder::DecodeFirstChunk(int count, uint8_t* window, int at) {
  uint8_t* const out = window + at;
  int r = 0;
  BitCursor bits = Reader;
  uint16_t codesLeft = BlockCodesLeft;
  while (r < count) {
    TopUp(bits);
    if (!StartBlockIfDone(bits, codesLeft)) return BlockHeadStatus;
    codesLeft = static_cast<uint16_t>(codesLeft - 1);
    const auto c = static_cast<int>(LookUp(bits, LiteralTable, LiteralTableBits, LiteralSymbols, LiteralLengths));
    if (c <= 255) {
      out[r++] = static_cast<uint8_t>(c);
      continue;
    }
    const int distance = static_cast<int>(DecodeDistance(bits));
    if (distance > r) return Damaged("a match reaches back before the segment's first byte");
    const int length = c - (256 - MinMatch);
    CopyMatch(out + r, distance, length);
    r += length;
  }
  if (bits.BitCount < ViewBits) Refill(bits);
  Reader = bits;
  BlockCodesLeft = codesLeft;
  Carried = r - count;
  return {};
}

// The bits of the segment's bytes consumed so far (see the bit reader's accounting).
int64_t Decoder::BitsTaken() const {
  const int64_t taken = int64_t{RangeBytes} - PackedStream.Left() - (Reader.InputEnd - Reader.Input) + BytesPastEnd;
  return taken * 8 - Reader.BitCount;
}

// Where the next segment starts, this one must have ended a block and a match, having used
// exactly the bits before it.
Status Decoder::CheckSegmentEnd(const LzhSegment& segment) const {
  if (segment.endBit < 0) return {};
  if (Carried != 0 || BlockCodesLeft != 0 || segment.startBit / 8 * 8 + BitsTaken() != segment.endBit)
    return Damaged("a segment does not end where the next one starts");
  return {};
}

Status Decoder::RunSegment(const LzhSegment& segment) {
  if (auto alloc = AllocDecoderState(); !alloc) return alloc;
  UnpackedSize = segment.outputBytes;
  Status result = DecodeToFile<true>();
  if (result) result = CheckSegmentEnd(segment);
  FreeDecoderState();
  return result;
}

Status Decoder::ReadSizePrefix() {
  uint8_t prefix[4];
  Result<int32_t> got = PackedFile.Read(prefix, 4);
  if (!got) return std::unexpected(got.error());
  if (*got != 4) return Damaged("the file ends inside the packed block");
  UnpackedSize = GetLeI32(prefix);
  return {};
}

}  // namespace

Status LzhDecodeSegment(InputFile& packedFile, int32_t streamBytes, const LzhSegment& segment,
                        OutputStream& outputFile) {
  const int64_t firstByte = segment.startBit / 8;
  const int64_t endByte = segment.endBit < 0 ? streamBytes : (segment.endBit + 7) / 8;
  if (segment.startBit < 0 || segment.outputBytes <= 0 || (segment.endBit >= 0 && segment.endBit <= segment.startBit) ||
      firstByte >= endByte || endByte > streamBytes) {
    return Damaged("a segment lies outside its stream");
  }
  if (Status seek = packedFile.Seek(packedFile.Position() + firstByte); !seek) return seek;
  Decoder decoder(packedFile, static_cast<int32_t>(endByte - firstByte), outputFile, segment);
  return decoder.RunSegment(segment);
}

Status LzhDecodeStream(InputFile& packedFile, int32_t packedSize, OutputStream& outputFile) {
  Decoder decoder(packedFile, packedSize, outputFile);
  return decoder.Run();
}

Status LzhDecodeStream(MemoryStream& packedStream, OutputStream& outputFile) {
  const int64_t start = packedStream.Position();
  const int64_t size = packedStream.Size() - start;
  if (size > INT32_MAX) return Damaged("packed block too large");
  const auto bytes = std::span(packedStream.Data(), static_cast<size_t>(packedStream.Size()));
  MemoryInputFile file(bytes.subspan(static_cast<size_t>(std::min(start, packedStream.Size()))));
  Status result = LzhDecodeStream(file, static_cast<int32_t>(std::max<int64_t>(size, 0)), outputFile);
  packedStream.SetPosition(start + file.Position());
  return result;
}

}  // namespace szybki
