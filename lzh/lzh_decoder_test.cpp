// The -lh5- decoder on hand-made streams: each field is written with the shared BitWriter and
// commented, so a failing case shows which part of the format it is about.
#include "lzh/lzh_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "format/bounded_reader.h"
#include "format/lzh_format.h"
#include "lzh/bit_writer.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "testing/recording_output.h"

namespace szybki {
namespace {

using szybki::testing::RecordingOutput;
using Bytes = std::vector<uint8_t>;

struct Decoded {
  Status status;
  std::vector<int32_t> writes;
  Bytes bytes;
};

Decoded Decode(const Bytes& packedBlock, int failingWrite = -1) {
  MemoryStream in;
  EXPECT_TRUE(in.Write(packedBlock.data(), static_cast<int32_t>(packedBlock.size())));
  in.SetPosition(0);
  RecordingOutput out(failingWrite);
  Status status = LzhDecodeStream(in, out);
  return {status, out.Writes(), out.Bytes()};
}

// A PackedBlock: the 4-byte UnpackedSize, then the bits.
Bytes Packed(int32_t unpackedSize, BitWriter& bits) {
  Bytes block(4);
  PutLe32(block.data(), static_cast<uint32_t>(unpackedSize));
  Bytes stream = bits.Take();
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

// ---- block head pieces -------------------------------------------------------------------

void PutSingleCode(BitWriter& out, int countBits, int symbol) {
  out.Put(countBits, 0);                              // count 0: one symbol, no bits per code
  out.Put(countBits, static_cast<uint32_t>(symbol));  // that symbol
}

// A block whose three codes each have one symbol: its codes take no bits at all.
void PutSingleCodesBlock(BitWriter& out, int codes, int literal, int position) {
  out.Put(16, static_cast<uint32_t>(codes));  // block size (0: 65536)
  PutSingleCode(out, 5, 0);                   // code-length code, not used
  PutSingleCode(out, 9, literal);             // literal/length code
  PutSingleCode(out, 4, position);            // position code
}

// The code-length code of the tests below: symbols 0, 2, 4 and 5, two bits each. Canonical codes
// "00" one zero length, "01" a run of 20..531 zero lengths, "10" length 2, "11" length 3.
void PutTestCodeLengthCode(BitWriter& out) {
  out.Put(5, 6);  // six lengths
  out.Put(3, 2);  // symbol 0: 2
  out.Put(3, 0);  // symbol 1: absent
  out.Put(3, 2);  // symbol 2: 2
  out.Put(2, 1);  // zero run after the third length: symbol 3 absent
  out.Put(3, 2);  // symbol 4: 2
  out.Put(3, 2);  // symbol 5: 2
}

// The literal/length code of the tests: 'A' "00", 'x' "01", 256 (match of 3) "10",
// 258 (match of 5) "110", 509 (match of 256) "111".
void PutZeroRun(BitWriter& out, int zeros) {
  out.Put(2, 1);                                  // "01": a run of 20..531 zero lengths
  out.Put(9, static_cast<uint32_t>(zeros - 20));  // its length - 20
}

void PutTestLiteralCode(BitWriter& out) {
  out.Put(9, 510);       // all 510 lengths
  PutZeroRun(out, 65);   // 0..64 absent
  out.Put(2, 2);         // 'A' (65): 2
  PutZeroRun(out, 54);   // 66..119 absent
  out.Put(2, 2);         // 'x' (120): 2
  PutZeroRun(out, 135);  // 121..255 absent
  out.Put(2, 2);         // 256: 2
  out.Put(2, 0);         // 257 absent
  out.Put(2, 3);         // 258: 3
  PutZeroRun(out, 250);  // 259..508 absent
  out.Put(2, 3);         // 509: 3
}

// Writes codes of the test literal code and keeps the bytes they stand for. A match's position
// code follows Match() and is written by the test itself.
class TestCodes {
 public:
  explicit TestCodes(BitWriter& out) : out_(out) {}

  void Literal(char c) {
    out_.Put(2, c == 'A' ? 0 : 1);
    bytes_.push_back(static_cast<uint8_t>(c));
  }
  void Match(int length, int distance) {
    if (length == 3) out_.Put(2, 2);
    if (length == 5) out_.Put(3, 6);
    if (length == 256) out_.Put(3, 7);
    for (int i = 0; i < length; ++i) {
      long from = static_cast<long>(bytes_.size()) - distance;
      bytes_.push_back(from < 0 ? 0 : bytes_[static_cast<size_t>(from)]);
    }
  }
  const Bytes& Expected() const { return bytes_; }

 private:
  BitWriter& out_;
  Bytes bytes_;
};

// ---- single-symbol codes and block sizes -------------------------------------------------

TEST(LzhDecoder, SingleSymbolCodeYieldsItsSymbolAndReadsNoBits) {
  BitWriter bits;
  PutSingleCodesBlock(bits, 10, 'A', 0);
  // The head ends inside its last byte: the ten codes take no bits, an eleventh needs a new head.
  Bytes block = Packed(10, bits);
  Decoded ten = Decode(block);
  ASSERT_TRUE(ten.status) << ten.status.error().message;
  EXPECT_EQ(ten.bytes, Bytes(10, 'A'));

  PutLe32(block.data(), 11);
  Decoded eleven = Decode(block);
  ASSERT_FALSE(eleven.status);
  EXPECT_EQ(eleven.status.error().kind, ErrorKind::Damaged);
  EXPECT_TRUE(eleven.writes.empty());
}

TEST(LzhDecoder, BlockSizeZeroMeans65536Codes) {
  BitWriter bits;
  PutSingleCodesBlock(bits, 0, 'A', 0);   // 65536 codes of 'A'
  PutSingleCodesBlock(bits, 10, 'x', 0);  // then a second block: ten of 'x'
  Decoded out = Decode(Packed(65536 + 10, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  ASSERT_EQ(out.bytes.size(), 65546u);
  EXPECT_EQ(Bytes(out.bytes.begin(), out.bytes.begin() + 65536), Bytes(65536, 'A'));
  EXPECT_EQ(Bytes(out.bytes.begin() + 65536, out.bytes.end()), Bytes(10, 'x'));
}

// The shortest head the decoder takes is 43 bits (archive_index.cpp bounds sizes by it): a
// one-symbol code-length code of symbol 3 (length 1 for 0 bits), then two literal/length lengths
// through it, then a one-symbol position code. One bit fewer anywhere leaves a code incomplete.
TEST(LzhDecoder, TheShortestBlockHeadHasFortyThreeBits) {
  BitWriter bits;
  bits.Put(16, 4);      // block size: four codes
  bits.Put(5, 0);       // code-length code: count 0,
  bits.Put(5, 3);       // its one symbol 3, "length 1", read in no bits
  bits.Put(9, 2);       // literal/length code: two lengths, both 1 (0x00 is "0", 0x01 is "1")
  bits.Put(4, 0);       // position code: count 0,
  bits.Put(4, 0);       // its one symbol 0
  bits.Put(4, 0b0110);  // the four literals 0x00, 0x01, 0x01, 0x00
  Decoded out = Decode(Packed(4, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.bytes, (Bytes{0, 1, 1, 0}));

  BitWriter incomplete;
  incomplete.Put(16, 4);
  incomplete.Put(5, 0);
  incomplete.Put(5, 3);
  incomplete.Put(9, 1);  // one length of 1 leaves half the code space unused
  incomplete.Put(8, 0);
  EXPECT_FALSE(Decode(Packed(4, incomplete)).status);
}

TEST(LzhDecoder, CodeLengthCodeReadsItsZeroRunAlsoWithCountThree) {
  BitWriter bits;
  bits.Put(16, 10);             // block size
  bits.Put(5, 3);               // code-length code: three lengths
  bits.Put(3, 1);               // symbol 0: 1
  bits.Put(3, 1);               // symbol 1: 1
  bits.Put(3, 0);               // symbol 2: absent
  bits.Put(2, 3);               // zero run: read although the count is used up (3 zeros, past the count)
  PutSingleCode(bits, 9, 'A');  // literal/length code
  PutSingleCode(bits, 4, 0);    // position code
  Decoded out = Decode(Packed(10, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.bytes, Bytes(10, 'A'));
}

// ---- matches -----------------------------------------------------------------------------

TEST(LzhDecoder, MatchOfDistanceOneRepeatsTheByteBeforeIt) {
  BitWriter bits;
  bits.Put(16, 2);  // block size: a literal and a match
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  PutSingleCode(bits, 4, 0);  // position code: symbol 0 alone, distance 1
  TestCodes codes(bits);
  codes.Literal('x');
  codes.Match(256, 1);  // no position bits
  Decoded out = Decode(Packed(257, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.bytes, Bytes(257, 'x'));
}

TEST(LzhDecoder, MatchCarriesOverTheChunkEnd) {
  BitWriter bits;
  bits.Put(16, 8192);  // block size: 8190 literals, a match, a literal
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  PutSingleCode(bits, 4, 2);  // position code: symbol 2 alone, distances 3 and 4
  TestCodes codes(bits);
  for (int i = 0; i < 8190; ++i) codes.Literal(i % 3 == 0 ? 'x' : 'A');
  codes.Match(5, 3);  // starts 2 bytes before the chunk end
  bits.Put(1, 0);     // position extra bit: distance 3
  codes.Literal('x');
  Decoded out = Decode(Packed(8196, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.writes, (std::vector<int32_t>{8192, 4}));
  EXPECT_EQ(out.bytes, codes.Expected());
}

TEST(LzhDecoder, PositionSymbolsOneAndThirteen) {
  BitWriter bits;
  bits.Put(16, 8196);  // block size
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  bits.Put(4, 14);  // position code: 14 lengths, no zero run after the third
  for (int j = 0; j < 14; ++j) bits.Put(3, j == 1 || j == 13 ? 1 : 0);  // symbols 1 "0", 13 "1"
  TestCodes codes(bits);
  codes.Literal('x');
  for (int i = 1; i < 8192; ++i) codes.Literal('A');
  codes.Match(3, 8192);  // the byte exactly one window back
  bits.Put(1, 1);        // position symbol 13
  bits.Put(12, 4095);    // its 12 extra bits: distance 4096 + 4095 + 1
  codes.Literal('x');
  codes.Match(3, 2);  // position symbol 1: distance 2, no extra bits
  bits.Put(1, 0);
  codes.Literal('x');
  Decoded out = Decode(Packed(8200, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.bytes, codes.Expected());
  EXPECT_EQ(Bytes(out.bytes.begin() + 8192, out.bytes.end()), Bytes({'x', 'A', 'A', 'x', 'A', 'x', 'A', 'x'}));
}

TEST(LzhDecoder, MatchBeforeTheFirstByteCopiesZeros) {
  BitWriter bits;
  bits.Put(16, 2);  // block size
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  PutSingleCode(bits, 4, 13);  // position code: symbol 13 alone
  TestCodes codes(bits);
  codes.Literal('A');
  codes.Match(5, 4097);
  bits.Put(12, 0);  // extra bits: distance 4097
  Decoded out = Decode(Packed(6, bits));
  ASSERT_TRUE(out.status) << out.status.error().message;
  EXPECT_EQ(out.bytes, Bytes({'A', 0, 0, 0, 0, 0}));
}

// ---- sizes, ends and writes --------------------------------------------------------------

TEST(LzhDecoder, WritesChunksOf8192TheLastOneShorter) {
  struct Case {
    int32_t unpackedSize;
    std::vector<int32_t> writes;
  };
  const Case cases[] = {
      {0, {}}, {-5, {}}, {8192, {8192}}, {8193, {8192, 1}}, {20000, {8192, 8192, 3616}},
  };
  for (const Case& c : cases) {
    BitWriter bits;
    if (c.unpackedSize > 0) PutSingleCodesBlock(bits, 0, 'A', 0);  // else only the prefix
    Decoded out = Decode(Packed(c.unpackedSize, bits));
    ASSERT_TRUE(out.status) << c.unpackedSize << ": " << out.status.error().message;
    EXPECT_EQ(out.writes, c.writes) << c.unpackedSize;
    EXPECT_EQ(out.bytes, Bytes(out.bytes.size(), 'A')) << c.unpackedSize;
  }
}

// 20000 literals of "00" after the test head: about 5000 bytes of stream.
BitWriter TwentyThousandLiterals() {
  BitWriter bits;
  bits.Put(16, 20000);  // block size
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  PutSingleCode(bits, 4, 0);  // position code
  for (int i = 0; i < 20000; ++i) bits.Put(2, 0);
  return bits;
}

TEST(LzhDecoder, StreamThatEndsEarlyIsDamagedAndItsLastChunkUnwritten) {
  BitWriter bits = TwentyThousandLiterals();
  Bytes block = Packed(20000, bits);
  block.resize(3000);  // room for about 11900 of the literals
  Decoded out = Decode(block);
  ASSERT_FALSE(out.status);
  EXPECT_EQ(out.status.error().kind, ErrorKind::Damaged);
  EXPECT_EQ(out.status.error().message, "damaged data: packed stream ends after 8192 of 20000 bytes");
  EXPECT_EQ(out.writes, (std::vector<int32_t>{8192}));
}

TEST(LzhDecoder, StreamMayEndAtItsVeryLastBit) {
  BitWriter bits;
  bits.Put(16, 0);  // block size: 65536
  PutTestCodeLengthCode(bits);
  PutTestLiteralCode(bits);
  PutSingleCode(bits, 4, 0);  // position code: distance 1
  TestCodes codes(bits);
  codes.Literal('A');
  codes.Match(5, 1);  // a 3-bit code: the head has an odd number of bits
  while (codes.Expected().size() < 64 || bits.BitCount() % 8 != 0) codes.Literal('A');
  int32_t size = static_cast<int32_t>(codes.Expected().size());
  Bytes block = Packed(size, bits);
  Decoded exact = Decode(block);
  ASSERT_TRUE(exact.status) << exact.status.error().message;
  EXPECT_EQ(exact.bytes, codes.Expected());

  PutLe32(block.data(), static_cast<uint32_t>(size + 1));  // one more literal: 2 bits too few
  Decoded over = Decode(block);
  ASSERT_FALSE(over.status);
  EXPECT_EQ(over.status.error().kind, ErrorKind::Damaged);
}

TEST(LzhDecoder, RefusedWriteStopsDecodingWithTheOutputsError) {
  BitWriter bits = TwentyThousandLiterals();
  Decoded out = Decode(Packed(20000, bits), /*failingWrite=*/1);
  ASSERT_FALSE(out.status);
  EXPECT_EQ(out.status.error().kind, ErrorKind::Io);
  EXPECT_EQ(out.status.error().message, "out.bin: disk full");
  EXPECT_EQ(out.writes, (std::vector<int32_t>{8192}));
}

// ---- corrupt streams ---------------------------------------------------------------------

struct CorruptCase {
  const char* name;
  std::function<void(BitWriter&)> fields;  // after the 16-bit block size
  const char* message;
};

void PutTestCodeLengthAndLiteralCodes(BitWriter& out) {
  PutTestCodeLengthCode(out);
  PutTestLiteralCode(out);
}

void PutLengths(BitWriter& out, std::initializer_list<int> lengths) {
  for (int len : lengths) out.Put(3, static_cast<uint32_t>(len));
}

const CorruptCase CorruptCases[] = {
    {"20 code-length lengths", [](BitWriter& b) { b.Put(5, 20); }, "20 code lengths for a code of 19 symbols"},
    {"511 literal lengths",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       b.Put(9, 511);
     },
     "511 code lengths for a code of 510 symbols"},
    {"15 position lengths",
     [](BitWriter& b) {
       PutTestCodeLengthAndLiteralCodes(b);
       b.Put(4, 15);
     },
     "15 code lengths for a code of 14 symbols"},
    {"zero run past 509",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       b.Put(9, 510);       // count
       PutZeroRun(b, 20);   // 0..19 absent
       PutZeroRun(b, 531);  // 531 more: past 509
     },
     "a run of zero code lengths passes symbol 509"},
    {"length 17",
     [](BitWriter& b) {
       b.Put(5, 1);       // one length:
       b.Put(3, 7);       // 7,
       b.Put(10, 0x3FF);  // ten more,
       b.Put(1, 0);       // end of the run
     },
     "code length 17 above 16"},
    {"length 20, a run of thirteen 1-bits",
     [](BitWriter& b) {
       b.Put(5, 1);        // one length:
       b.Put(3, 7);        // 7,
       b.Put(13, 0x1FFF);  // and 1-bits as far as the decoder looks
       b.Put(8, 0xFF);
     },
     "code length 20 above 16"},
    {"single code-length symbol 19", [](BitWriter& b) { PutSingleCode(b, 5, 19); }, "single symbol 19"},
    {"single code-length symbol 31", [](BitWriter& b) { PutSingleCode(b, 5, 31); }, "single symbol 31"},
    {"single literal symbol 510",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       PutSingleCode(b, 9, 510);
     },
     "single literal/length symbol 510"},
    {"single literal symbol 511",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       PutSingleCode(b, 9, 511);
     },
     "single literal/length symbol 511"},
    {"single position symbol 14",
     [](BitWriter& b) {
       PutTestCodeLengthAndLiteralCodes(b);
       PutSingleCode(b, 4, 14);
     },
     "single symbol 14"},
    {"single position symbol 15",
     [](BitWriter& b) {
       PutTestCodeLengthAndLiteralCodes(b);
       PutSingleCode(b, 4, 15);
     },
     "single symbol 15"},
    {"code-length code overfull",
     [](BitWriter& b) {
       b.Put(5, 3);
       PutLengths(b, {1, 1, 1});
       b.Put(2, 0);  // zero run
     },
     "code lengths overfill the code space"},
    {"code-length code underfull",
     [](BitWriter& b) {
       b.Put(5, 3);
       PutLengths(b, {1, 0, 2});
       b.Put(2, 0);  // zero run
     },
     "code lengths leave part of the code space unused"},
    {"literal code overfull",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       b.Put(9, 5);
       for (int i = 0; i < 5; ++i) b.Put(2, 2);  // five lengths of 2
     },
     "code lengths overfill the code space"},
    {"literal code underfull",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       b.Put(9, 3);
       for (int i = 0; i < 3; ++i) b.Put(2, 2);  // three lengths of 2
     },
     "code lengths leave part of the code space unused"},
    {"literal code with no length at all",
     [](BitWriter& b) {
       PutTestCodeLengthCode(b);
       b.Put(9, 1);
       b.Put(2, 0);  // one zero length
     },
     "code lengths leave part of the code space unused"},
    {"position code overfull",
     [](BitWriter& b) {
       PutTestCodeLengthAndLiteralCodes(b);
       b.Put(4, 4);
       PutLengths(b, {1, 1, 0, 1});  // no zero run in the position code
     },
     "code lengths overfill the code space"},
    {"position code underfull",
     [](BitWriter& b) {
       PutTestCodeLengthAndLiteralCodes(b);
       b.Put(4, 1);
       PutLengths(b, {1});
     },
     "code lengths leave part of the code space unused"},
};

TEST(LzhDecoder, RejectsCorruptBlockHeads) {
  for (const CorruptCase& c : CorruptCases) {
    BitWriter bits;
    bits.Put(16, 10);  // block size
    c.fields(bits);
    bits.Put(32, 0);  // room, so that none of them is merely a short stream
    Decoded out = Decode(Packed(10, bits));
    ASSERT_FALSE(out.status) << c.name;
    EXPECT_EQ(out.status.error().kind, ErrorKind::Damaged) << c.name;
    EXPECT_THAT(out.status.error().message, ::testing::HasSubstr(c.message)) << c.name;
    EXPECT_TRUE(out.writes.empty()) << c.name;
  }
}

TEST(LzhDecoder, DecodesFromTheStreamsPositionToItsEnd) {
  BitWriter bits;
  PutSingleCodesBlock(bits, 3, 'A', 0);
  Bytes block = Packed(3, bits);
  MemoryStream in;
  ASSERT_TRUE(in.Write("junk", 4));
  ASSERT_TRUE(in.Write(block.data(), static_cast<int32_t>(block.size())));
  in.SetPosition(4);
  RecordingOutput out;
  ASSERT_TRUE(LzhDecodeStream(in, out));
  EXPECT_EQ(out.Bytes(), Bytes(3, 'A'));
}

// A block of the test codes in the middle of a file, with bytes before and after it.
struct EmbeddedBlock {
  Bytes file;
  int64_t start = 0;
  int32_t size = 0;
};

EmbeddedBlock Embed(const Bytes& block) {
  EmbeddedBlock embedded{Bytes{'j', 'u', 'n', 'k'}, 4, static_cast<int32_t>(block.size())};
  embedded.file.insert(embedded.file.end(), block.begin(), block.end());
  embedded.file.resize(embedded.file.size() + 3 * BoundedReadPiece, 0xFF);  // the next entry, say
  return embedded;
}

// Blocks of 65536 'A's, each code 2 bits; endBits[i] is where the (i+1)th literal's code ends.
Bytes LiteralsOverBlocks(int blocks, std::vector<int64_t>& endBits) {
  BitWriter bits;
  for (int b = 0; b < blocks; ++b) {
    bits.Put(16, 0);  // block size: 65536
    PutTestCodeLengthCode(bits);
    PutTestLiteralCode(bits);
    PutSingleCode(bits, 4, 0);  // position code
    for (int i = 0; i < lzh::MaxBlockCodes; ++i) {
      bits.Put(2, 0);  // 'A'
      endBits.push_back(bits.BitCount());
    }
  }
  return Packed(0, bits);
}

// The stream is read from the file in pieces of BoundedReadPiece bytes, each when its first byte
// is needed, with the next 16 bits always in view: the file is left at the end of the last piece
// read, and never read past the block, whatever follows it.
TEST(LzhDecoder, LeavesTheFileWhereItsReadAheadStopped) {
  std::vector<int64_t> endBits;
  Bytes block = LiteralsOverBlocks(3, endBits);  // about 49 KB of stream: two pieces
  ASSERT_GT(block.size(), 4u + BoundedReadPiece);
  ASSERT_LT(block.size(), 4u + 2 * BoundedReadPiece);
  const int64_t pieceBits = int64_t{BoundedReadPiece} * 8;
  // The most literals whose bits and the 16 after them lie in the first piece.
  const auto lastInFirstPiece = static_cast<int32_t>(
      std::count_if(endBits.begin(), endBits.end(), [&](int64_t end) { return end + 16 <= pieceBits; }));
  const struct {
    int32_t unpackedSize;
    int64_t position;  // from the block's start
  } cases[] = {
      {0, 4 + BoundedReadPiece},  // the first 16 bits are loaded even for an empty file
      {lastInFirstPiece, 4 + BoundedReadPiece},
      {lastInFirstPiece + 1, static_cast<int64_t>(block.size())},
      {static_cast<int32_t>(endBits.size()), static_cast<int64_t>(block.size())},
  };
  for (const auto& c : cases) {
    PutLe32(block.data(), static_cast<uint32_t>(c.unpackedSize));
    EmbeddedBlock embedded = Embed(block);
    MemoryInputFile file(embedded.file);
    ASSERT_TRUE(file.Seek(embedded.start));
    RecordingOutput out;
    ASSERT_TRUE(LzhDecodeStream(file, embedded.size, out)) << c.unpackedSize;
    EXPECT_EQ(out.Bytes(), Bytes(static_cast<size_t>(c.unpackedSize), 'A')) << c.unpackedSize;
    EXPECT_EQ(file.Position() - embedded.start, c.position) << c.unpackedSize;
  }
}

// An InputFile that fails (or, past the file's end, delivers nothing) from its nth read on.
class FailingInputFile final : public InputFile {
 public:
  FailingInputFile(std::span<const uint8_t> data, int failingRead) : inner_(data), failingRead_(failingRead) {}
  int64_t Size() const override { return inner_.Size(); }
  int64_t Position() const override { return inner_.Position(); }
  Status Seek(int64_t position) override { return inner_.Seek(position); }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    if (++reads_ >= failingRead_) return Fail(ErrorKind::Io, "setup.exe: cannot read");
    return inner_.Read(buffer, n);
  }

 private:
  MemoryInputFile inner_;
  int failingRead_;
  int reads_ = 0;
};

// What the file could not give is never taken for zeros: a read that fails is its I/O error, a
// file that ends inside the block a Damaged one, and no chunk decoded past that point is
// written. The first read takes the size prefix, the second the first piece, the third the next.
TEST(LzhDecoder, ReportsInputThatTheFileCannotGive) {
  std::vector<int64_t> endBits;
  Bytes block = LiteralsOverBlocks(3, endBits);
  PutLe32(block.data(), static_cast<uint32_t>(endBits.size()));
  const int32_t chunksFromFirstPiece =
      static_cast<int32_t>(std::count_if(endBits.begin(), endBits.end(),
                                         [](int64_t end) { return end + 16 <= int64_t{BoundedReadPiece} * 8; }) /
                           8192);
  const struct {
    const char* name;
    int failingRead;  // 0: none, the file is cut instead
    int64_t cutAt;    // bytes of the block the file still holds
    ErrorKind kind;
    const char* message;
    int32_t chunks;  // chunks written before the error
  } cases[] = {
      {"the size prefix cannot be read", 1, 0, ErrorKind::Io, "cannot read", 0},
      {"the first piece cannot be read", 2, 0, ErrorKind::Io, "cannot read", 0},
      {"the second piece cannot be read", 3, 0, ErrorKind::Io, "cannot read", chunksFromFirstPiece},
      {"the file ends inside the prefix", 0, 2, ErrorKind::Damaged, "the file ends inside the packed block", 0},
      {"the file ends inside the first piece", 0, 1000, ErrorKind::Damaged, "the file ends inside the packed block", 0},
      {"the file ends inside the second piece", 0, 4 + BoundedReadPiece + 100, ErrorKind::Damaged,
       "the file ends inside the packed block", chunksFromFirstPiece},
  };
  for (const auto& c : cases) {
    Bytes file =
        c.failingRead == 0 ? Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.cutAt)) : block;
    FailingInputFile input(file, c.failingRead == 0 ? INT32_MAX : c.failingRead);
    RecordingOutput out;
    Status status = LzhDecodeStream(input, static_cast<int32_t>(block.size()), out);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().kind, c.kind) << c.name;
    EXPECT_THAT(status.error().message, ::testing::HasSubstr(c.message)) << c.name;
    EXPECT_EQ(out.Writes(), std::vector<int32_t>(static_cast<size_t>(c.chunks), 8192)) << c.name;
  }
}

TEST(LzhDecoder, RejectsBlockShorterThanItsSizePrefix) {
  for (size_t size = 0; size < 4; ++size) {
    Decoded out = Decode(Bytes(size, 0));
    ASSERT_FALSE(out.status) << size;
    EXPECT_EQ(out.status.error().kind, ErrorKind::Damaged) << size;
  }  // A size no record can give, straight from a file: refused, nothing read.
  const Bytes file(8, 0);
  for (int32_t size : {-1, INT32_MIN}) {
    MemoryInputFile in(file);
    RecordingOutput out;
    Status status = LzhDecodeStream(in, size, out);
    ASSERT_FALSE(status) << size;
    EXPECT_EQ(status.error().kind, ErrorKind::Damaged) << size;
    EXPECT_EQ(in.Position(), 0) << size;
  }
}

// ---- segments ----------------------------------------------------------------------------

// Two blocks of the test codes, the second a segment of its own: it starts at `second` (its head's
// first bit), with codes given by `put` for each block.
struct TwoBlocks {
  Bytes stream;
  int64_t second = 0;
};

TwoBlocks MakeTwoBlocks(const std::function<void(TestCodes&, BitWriter&)>& first,
                        const std::function<void(TestCodes&, BitWriter&)>& next, int firstCodes, int nextCodes) {
  BitWriter bits;
  TwoBlocks blocks;
  for (int b = 0; b < 2; ++b) {
    if (b == 1) blocks.second = bits.BitCount();
    bits.Put(16, static_cast<uint32_t>(b == 0 ? firstCodes : nextCodes));  // block size
    PutTestCodeLengthCode(bits);
    PutTestLiteralCode(bits);
    PutSingleCode(bits, 4, 1);  // position code: symbol 1 alone, distance 2
    TestCodes codes(bits);
    (b == 0 ? first : next)(codes, bits);
  }
  blocks.stream = bits.Take();
  return blocks;
}

Decoded DecodeSegment(const Bytes& stream, const LzhSegment& segment) {
  MemoryInputFile in(stream);
  RecordingOutput out;
  Status status = LzhDecodeSegment(in, static_cast<int32_t>(stream.size()), segment, out);
  return {status, out.Writes(), out.Bytes()};
}

// Block 1: "xAx"; block 2: "Ax", then a match of 3 at distance 2: "AxA".
const TwoBlocks Sound = MakeTwoBlocks(
    [](TestCodes& c, BitWriter&) {
      c.Literal('x');
      c.Literal('A');
      c.Literal('x');
    },
    [](TestCodes& c, BitWriter&) {
      c.Literal('A');
      c.Literal('x');
      c.Match(3, 2);
    },
    3, 3);

TEST(LzhDecoder, ASegmentDecodesAloneFromItsBlockHead) {
  Decoded first = DecodeSegment(Sound.stream, {0, Sound.second, 3});
  ASSERT_TRUE(first.status) << first.status.error().message;
  EXPECT_EQ(first.bytes, Bytes({'x', 'A', 'x'}));
  Decoded second = DecodeSegment(Sound.stream, {Sound.second, -1, 5});
  ASSERT_TRUE(second.status) << second.status.error().message;
  EXPECT_EQ(second.bytes, Bytes({'A', 'x', 'A', 'x', 'A'}));
}

// A segment that does not fit the stream as the whole decoder reads it is damaged, so that no
// segment gives other bytes than the whole stream does there.
TEST(LzhDecoder, ASegmentThatDoesNotFitTheStreamIsDamaged) {
  // Block 2 opens with a match of distance 2 after one literal: it reaches into block 1.
  const TwoBlocks reachesBack = MakeTwoBlocks(
      [](TestCodes& c, BitWriter&) {
        c.Literal('x');
        c.Literal('A');
      },
      [](TestCodes& c, BitWriter&) {
        c.Literal('A');
        c.Match(3, 2);
      },
      2, 2);
  // Block 1 ends with a match of 3: a segment ending one byte into it has the match run past it.
  const TwoBlocks endsInAMatch = MakeTwoBlocks(
      [](TestCodes& c, BitWriter&) {
        c.Literal('x');
        c.Literal('A');
        c.Match(3, 2);
      },
      [](TestCodes& c, BitWriter&) { c.Literal('A'); }, 3, 1);
  struct Case {
    const char* what;
    const TwoBlocks& blocks;
    LzhSegment segment;
    const char* message;
  };
  const Case cases[] = {
      {"a match reaching back before it", reachesBack, {reachesBack.second, -1, 4}, "reaches back before"},
      {"its block not used up", Sound, {0, Sound.second, 2}, "does not end where the next one starts"},
      {"the next one's start a bit off", Sound, {0, Sound.second + 1, 3}, "does not end where the next one starts"},
      {"a match running past its end", endsInAMatch, {0, endsInAMatch.second, 3}, "does not end where"},
      {"a start past the stream", Sound, {int64_t{8} * static_cast<int64_t>(Sound.stream.size()), -1, 1}, "outside"},
      {"an end before its start", Sound, {Sound.second, 8, 5}, "outside"},
      {"no bytes", Sound, {Sound.second, -1, 0}, "outside"},
  };
  for (const Case& c : cases) {
    Decoded out = DecodeSegment(c.blocks.stream, c.segment);
    ASSERT_FALSE(out.status) << c.what;
    EXPECT_EQ(out.status.error().kind, ErrorKind::Damaged) << c.what;
    EXPECT_THAT(out.status.error().message, ::testing::HasSubstr(c.message)) << c.what;
  }
}

// The stream's first segment is the file's start: a match there reaches into the zeros before it,
// as when the stream is decoded whole.
TEST(LzhDecoder, TheFirstSegmentMayReachBeforeTheFile) {
  Decoded whole = DecodeSegment(Sound.stream, {0, -1, 8});
  ASSERT_TRUE(whole.status) << whole.status.error().message;
  EXPECT_EQ(whole.bytes, Bytes({'x', 'A', 'x', 'A', 'x', 'A', 'x', 'A'}));
  const TwoBlocks early = MakeTwoBlocks([](TestCodes& c, BitWriter&) { c.Match(3, 2); },
                                        [](TestCodes& c, BitWriter&) { c.Literal('A'); }, 1, 1);
  Decoded first = DecodeSegment(early.stream, {0, early.second, 3});
  ASSERT_TRUE(first.status) << first.status.error().message;
  EXPECT_EQ(first.bytes, Bytes(3, 0));
}

}  // namespace
}  // namespace szybki
