// The archive writer's bytes, field by field, and what it refuses to write.
#include "format/archive_writer.h"

#include <gtest/gtest.h>

#include "format/archive_index.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"

namespace szybki {
namespace {

// Checks the encoders directly and the writer through a MemoryStream, whose bytes are compared
// with offsets and CRCs worked out in the tests. The layout tests use literal numbers such as 96
// and 100 for the tag, so a changed constant in the format shows up as a failure. One test passes
// the output to ScanArchive, which ties writer and reader together, and the last covers refusals
// and the longest name accepted.
TEST(ArchiveWriterTest, HeaderIsTheScrambledSignatureThenTheCount) {
  auto header = EncodeArchiveHeader(12, "tajne");
  const uint8_t key = static_cast<uint8_t>(PasswordKey("tajne"));
  // Positions count from 1 because byte p is shifted by key * p. The sum wraps at 256, hence the
  // casts: a key of 200 would add 400, that is 144, to the second byte.
  for (int p = 1; p <= SignatureSize; ++p) {
    EXPECT_EQ(static_cast<uint8_t>(header[p - 1] - key * p), static_cast<uint8_t>(ArchiveSignature[p - 1])) << p;
  }
  EXPECT_EQ(GetLeI32(header.data() + SignatureSize), 12);
  // At position 1 the shift is the key itself, so the first byte shows which key was used.
  EXPECT_EQ(EncodeArchiveHeader(1)[0], static_cast<uint8_t>(ArchiveSignature[0] + DefaultScrambleKey));
}

TEST(ArchiveWriterTest, RecordCarriesMarkerNameWithZeroTailAndSize) {
  auto record = EncodeEntryRecord("data\\a.txt", 1234);
  EXPECT_EQ(record[0], 25);
  EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 26), EntryMarker);
  EXPECT_EQ(record[RecordNameOffset], 10);
  EXPECT_EQ(std::string(record.begin() + RecordNameOffset + 1, record.begin() + RecordNameOffset + 11), "data\\a.txt");
  // The first unused byte comes after the length byte and the ten characters of the name.
  for (int i = RecordNameOffset + 11; i < RecordPackedSizeOffset; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(GetLeI32(record.data() + RecordPackedSizeOffset), 1234);
}

// The tag sits at the end of the Name field: magic, the CRC over name, unpacked CRC and block,
// then the unpacked CRC; a name of 70 bytes or more leaves no room and goes untagged.
TEST(ArchiveWriterTest, TagFillsTheNameFieldsLastTwelveBytesWhereTheNameLeavesRoom) {
  const std::vector<uint8_t> block{3, 0, 0, 0, 0x12, 0x34};
  // 69 is the longest name that leaves room for the tag, 70 the shortest that does not, and 81 the
  // longest the writer takes.
  for (size_t length : {1, 69, 70, 81}) {
    MemoryStream out;
    const std::string name(length, 'n');
    ASSERT_TRUE(ArchiveWriter(out).WriteEntry(name, block, 0xCAFEF00Du).has_value());
    const std::vector<uint8_t>& record = out.Bytes();
    const bool room = length <= 69;
    EXPECT_EQ(std::equal(IntegrityTagMagic.begin(), IntegrityTagMagic.end(), record.begin() + 96), room) << length;
    if (!room) continue;
    // Rebuilds the CRC's input by hand, without TagCrcStart: length byte, name, unpacked CRC in
    // little-endian order, then the block with its prefix.
    std::vector<uint8_t> covered{static_cast<uint8_t>(length)};
    covered.insert(covered.end(), name.begin(), name.end());
    covered.insert(covered.end(), {0x0D, 0xF0, 0xFE, 0xCA});
    covered.insert(covered.end(), block.begin(), block.end());
    EXPECT_EQ(GetLe32(record.data() + 100), Crc32Of(covered));
    EXPECT_EQ(GetLe32(record.data() + 104), 0xCAFEF00Du);
    // The bytes between name and tag stay zero. At length 69 the name ends right where the tag
    // starts, so the loop has nothing to check.
    for (size_t i = RecordNameOffset + 1 + length; i < 96; ++i) EXPECT_EQ(record[i], 0) << i;
  }
}

// Entries whose names leave no room for a tag get a row of the integrity table, written after
// the last entry by Finish: the entry's number, then the same two CRCs a tag would hold; then
// the table's own CRC-32. An archive whose names all leave room gets no table.
TEST(ArchiveWriterTest, FinishWritesTheIntegrityTableForTheEntriesWithoutRoomForATag) {
  const std::vector<uint8_t> block{3, 0, 0, 0, 0x12, 0x34};
  // Short and long names alternate, so the rows must hold entry numbers 1 and 3, not a running
  // count of rows.
  const std::string names[] = {"a.txt", std::string(70, 'n'), "b.txt", std::string(81, 'm')};
  MemoryStream out;
  ArchiveWriter writer(out);
  for (const std::string& name : names) ASSERT_TRUE(writer.WriteEntry(name, block, 0xCAFEF00Du).has_value());
  // The size before Finish marks where the table starts in the output.
  const int64_t entries = out.Size();
  ASSERT_TRUE(writer.Finish().has_value());
  const std::vector<uint8_t> table(out.Bytes().begin() + static_cast<ptrdiff_t>(entries), out.Bytes().end());
  ASSERT_EQ(table.size(), 8u + 2 * 12 + 4);
  EXPECT_TRUE(std::equal(IntegrityTableMagic.begin(), IntegrityTableMagic.end(), table.begin()));
  EXPECT_EQ(GetLe32(table.data() + 4), 2u);
  for (uint32_t row = 0; row < 2; ++row) {
    const uint8_t* at = table.data() + 8 + 12 * row;
    // Row 0 belongs to entry 1 and row 1 to entry 3, counting entries from 0.
    const uint32_t number = 1 + 2 * row;
    EXPECT_EQ(GetLe32(at), number);
    EXPECT_EQ(GetLe32(at + 4), CrcsOf(names[number], block, 0xCAFEF00Du).packed);
    EXPECT_EQ(GetLe32(at + 8), 0xCAFEF00Du);
  }
  EXPECT_EQ(GetLe32(table.data() + table.size() - 4), Crc32Of(std::span(table).first(table.size() - 4)));

  MemoryStream shortNames;
  ArchiveWriter tagged(shortNames);
  ASSERT_TRUE(tagged.WriteEntry("a.txt", block, 1).has_value());
  ASSERT_TRUE(tagged.WriteEntry(std::string(70, 'n'), block).has_value());  // no CRC: no row either
  const int64_t before = shortNames.Size();
  ASSERT_TRUE(tagged.Finish().has_value());
  EXPECT_EQ(shortNames.Size(), before);
}

TEST(ArchiveWriterTest, WhatItWritesTheReaderReadsBack) {
  MemoryStream out;
  ArchiveWriter writer(out);
  // The prefix says 5 unpacked bytes while the block is 6 bytes long, so the two sizes read back
  // below cannot be confused.
  const std::vector<uint8_t> block{5, 0, 0, 0, 0xAA, 0xBB};
  ASSERT_TRUE(writer.WriteHeader(2).has_value());
  ASSERT_TRUE(writer.WriteEntry("a.txt", block).has_value());
  ASSERT_TRUE(writer.WriteEntry("b\\c.txt", block).has_value());
  MemoryInputFile in(out.Bytes());
  Result<ArchiveIndex> index = ScanArchive(in, 0, "");
  ASSERT_TRUE(index.has_value()) << index.error().message;
  ASSERT_EQ(index->entries.size(), 2u);
  EXPECT_EQ(index->entries[1].name, "b\\c.txt");
  // The second record follows the header, the first record and its 6-byte block: 13 + 112 + 6 =
  // 131.
  EXPECT_EQ(index->entries[1].recordOffset, ArchiveHeaderSize + EntryRecordSize + 6);
  EXPECT_EQ(index->entries[1].packedSize, 6);
  EXPECT_EQ(index->entries[1].unpackedSize, 5);
}

TEST(ArchiveWriterTest, RefusesWhatTheReaderWouldRefuseNamingTheEntry) {
  struct Case {
    std::string name;
    size_t blockSize;
    ErrorKind kind;
  };
  // Each case breaks one rule only: the bad names come with a block of the smallest valid size,
  // and the short block with a good name.
  const Case cases[] = {
      {"..\\evil.dll", 4, ErrorKind::Unsafe},
      {"C:\\evil.dll", 4, ErrorKind::Unsafe},
      {std::string(82, 'a'), 4, ErrorKind::Unsupported},
      {"short.bin", 3, ErrorKind::Unsupported},
  };
  for (const Case& c : cases) {
    MemoryStream out;
    ArchiveWriter writer(out);
    Status written = writer.WriteEntry(c.name, std::vector<uint8_t>(c.blockSize));
    ASSERT_FALSE(written.has_value()) << c.name;
    EXPECT_EQ(written.error().kind, c.kind) << written.error().message;
    EXPECT_NE(written.error().message.find(c.name.substr(0, 5)), std::string::npos) << written.error().message;
    // A refusal must come before the first write, or half an entry would be left in the output.
    EXPECT_EQ(out.Size(), 0) << c.name;
  }
  // Both limits at once, the longest name and the shortest block, are still accepted.
  MemoryStream out;
  EXPECT_TRUE(ArchiveWriter(out).WriteEntry(std::string(81, 'a'), std::vector<uint8_t>(4)).has_value());
}

}  // namespace
}  // namespace szybki
