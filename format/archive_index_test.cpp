// The structure scan that list, verify and to-lzh rely on: what it reports of a good archive,
// and that an unrecognised one is an error there rather than a false.
#include "format/archive_index.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/memory_input_file.h"
#include "testing/archive_fixture.h"

namespace szybki {
namespace {

TEST(ArchiveIndexTest, ReportsEveryEntryWithItsOffsetAndSizes) {
  const auto installer = testing::MakeInstaller({{"a.txt", "aaaa"}, {"b\\c.txt", ""}, {"d", "x"}}, 10, 2);
  MemoryInputFile file(installer);
  Result<ArchiveIndex> index = ScanArchive(file, 10, "");
  ASSERT_TRUE(index.has_value()) << index.error().message;
  EXPECT_EQ(index->fileCount, 2);
  ASSERT_EQ(index->entries.size(), 3u);
  int64_t offset = 10 + ArchiveHeaderSize;
  for (const ArchiveEntry& entry : index->entries) {
    EXPECT_EQ(entry.recordOffset, offset) << entry.name;
    offset = entry.BlockOffset() + entry.packedSize;
  }
  EXPECT_EQ(offset, static_cast<int64_t>(installer.size()));
  EXPECT_EQ(index->entries[0].unpackedSize, 4);
  EXPECT_EQ(index->entries[1].unpackedSize, 0);
  EXPECT_EQ(index->entries[1].packedSize, 4);  // an empty file is its prefix alone
}

TEST(ArchiveIndexTest, ReadsABlockBackWhole) {
  const auto installer = testing::MakeInstaller({{"a.bin", std::string(100, 'z'), 5000}}, 10);
  MemoryInputFile file(installer);
  Result<ArchiveIndex> index = ScanArchive(file, 10, "");
  ASSERT_TRUE(index.has_value());
  MemoryStream block;
  ASSERT_TRUE(ReadPackedBlock(file, index->entries[0], block).has_value());
  EXPECT_EQ(block.Bytes(), testing::RunLengthBlock(std::string(100, 'z'), 5000));
  EXPECT_EQ(block.Position(), 0);
}

TEST(ArchiveIndexTest, AnUnrecognisedArchiveIsAnErrorForScanAndNulloptForTheReader) {
  const auto installer = testing::MakeInstaller({{"a.txt", "aaaa"}}, 10, -1, "tajne");
  MemoryInputFile file(installer);
  // Without a password the file is what is wrong: nothing speaks of one.
  Result<ArchiveIndex> scanned = ScanArchive(file, 10, "");
  ASSERT_FALSE(scanned.has_value());
  EXPECT_NE(scanned.error().message.find("not a Szybki Instalator installer, or a damaged one"), std::string::npos)
      << scanned.error().message;
  EXPECT_EQ(scanned.error().message.find("password"), std::string::npos) << scanned.error().message;
  Result<ArchiveIndex> wrong = ScanArchive(file, 10, "zle");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_NE(wrong.error().message.find("the wrong password"), std::string::npos) << wrong.error().message;
  Result<std::optional<ArchiveIndex>> read = ReadArchiveIndex(file, 10, "");
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(ScanArchive(file, 10, "tajne").has_value());
}

// What `szybki list` shows of a damaged installer: the entries before the damage, and the error.
TEST(ArchiveIndexTest, ScanIntoKeepsTheEntriesReadBeforeTheDamage) {
  auto installer = testing::MakeInstaller({{"a.txt", "aaaa"}, {"b.txt", "bb"}}, 10, 3);
  testing::AppendRawEntry(installer, "c.txt", -5, {});
  MemoryInputFile file(installer);
  ArchiveIndex index;
  Status scanned = ScanArchiveInto(file, 10, "", index);
  ASSERT_FALSE(scanned.has_value());
  EXPECT_NE(scanned.error().message.find("entry 3"), std::string::npos) << scanned.error().message;
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_EQ(index.entries[1].name, "b.txt");
  EXPECT_EQ(index.fileCount, 3);
}

// A name of 70 bytes or more leaves no room for a tag; the integrity table after the last entry
// covers it instead.
TEST(ArchiveIndexTest, ReportsTagsAndTheIntegrityTableWithTheirCrcs) {
  const std::string longName(70, 'n');
  const auto installer = testing::MakeTaggedInstaller({{"a.txt", "aaaa"}, {longName, "b"}}, 10);
  MemoryInputFile file(installer);
  Result<ArchiveIndex> index = ScanArchive(file, 10, "");
  ASSERT_TRUE(index.has_value()) << index.error().message;
  EXPECT_TRUE(index->entries[0].tagged);
  EXPECT_EQ(index->entries[0].unpackedCrc, testing::ContentCrc("aaaa"));
  EXPECT_TRUE(index->entries[1].tagged);
  EXPECT_EQ(index->entries[1].unpackedCrc, testing::ContentCrc("b"));
  EXPECT_FALSE(testing::MakeInstaller({{"a.txt", "aaaa"}}, 10).empty());
}

// An archive with no table reads as before: an older builder's, whose long names went unchecked,
// or one whose table is gone (something else than the magic where the records end). So does one
// with bytes after the table, such as a code signature. The magic with one byte changed is no
// lost table but a damaged one.
TEST(ArchiveIndexTest, WithoutItsTableALongNameGoesUncheckedAndBytesAfterTheTableAreIgnored) {
  const std::string longName(81, 'n');
  auto installer = testing::MakeTaggedInstaller({{"a.txt", "aaaa"}, {longName, "b"}}, 10);
  installer.insert(installer.end(), {'S', 'I', 'G', 0, 0, 0, 0});
  const size_t table = installer.size() - 7 - TableRowsOffset - TableRowSize - TableCrcSize;
  for (bool tableGone : {false, true}) {
    auto bytes = installer;
    if (tableGone) bytes[table] = bytes[table + 1] = 0;
    MemoryInputFile file(bytes);
    Result<ArchiveIndex> index = ScanArchive(file, 10, "");
    ASSERT_TRUE(index.has_value()) << index.error().message;
    EXPECT_TRUE(index->entries[0].tagged);
    EXPECT_EQ(index->entries[1].tagged, !tableGone);
  }
  for (size_t at = 0; at < IntegrityTableMagic.size(); ++at) {
    auto bytes = installer;
    bytes[table + at] ^= 1;
    MemoryInputFile file(bytes);
    Result<ArchiveIndex> index = ScanArchive(file, 10, "");
    ASSERT_FALSE(index.has_value()) << at;
    EXPECT_EQ(index.error().kind, ErrorKind::Damaged);
    EXPECT_NE(index.error().message.find("damaged magic"), std::string::npos) << index.error().message;
  }
}

// Each case forges a damaged archive the pre-scan must refuse, before a single byte is unpacked.
struct ScanCase {
  const char* what;
  std::function<std::vector<uint8_t>()> make;
  ErrorKind kind;
  const char* message;
};

size_t SecondRecord() { return 10 + ArchiveHeaderSize + EntryRecordSize + testing::RunLengthBlock("aaaa").size(); }

std::vector<uint8_t> Tagged() { return testing::MakeTaggedInstaller({{"a.txt", "aaaa"}, {"b.txt", "bb"}}, 10); }

std::vector<uint8_t> WithHugeSize() {
  std::vector<uint8_t> installer = testing::MakeInstaller({}, 10, 1);
  std::vector<uint8_t> block = testing::RunLengthBlock("abc");
  PutLe32(block.data(), 0x7FFFFFFF);  // two gigabytes promised by a 20-byte stream
  testing::AppendRawEntry(installer, "big.bin", static_cast<int32_t>(block.size()), block);
  return installer;
}

// Archives with an integrity table (a.txt, then 72- and 75-byte names) and forged tables.
const std::string LongName1 = "data\\" + std::string(67, 'n');
const std::string LongName2(75, 'm');

std::vector<uint8_t> Covered() { return testing::MakeTaggedInstaller({{"a.txt", "aaaa"}, {LongName1, "bb"}}, 10); }
size_t TableSize(size_t rows) { return TableRowsOffset + rows * TableRowSize + TableCrcSize; }

// The three-entry archive with the rows given, as numbers into {a.txt, LongName1, LongName2}; its CRCs
// are right, so only what the rows say is wrong.
std::vector<uint8_t> WithRows(const std::vector<uint32_t>& numbers) {
  const std::vector<testing::FixtureEntry> files{{"a.txt", "aaaa"}, {LongName1, "bb"}, {LongName2, "ccc"}};
  auto bytes = testing::MakeTaggedInstaller(files, 10);
  bytes.resize(bytes.size() - TableSize(2));
  std::vector<IntegrityTableRow> rows;
  for (uint32_t n : numbers) {
    const size_t k = n < files.size() ? n : 0;
    rows.push_back(
        {n, CrcsOf(files[k].name, testing::RunLengthBlock(files[k].content), testing::ContentCrc(files[k].content))});
  }
  const std::vector<uint8_t> table = EncodeIntegrityTable(rows);
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

const ScanCase ScanCases[] = {
    {"a byte of a long-named entry's block changed",
     [] {
       auto b = Covered();
       b[b.size() - TableSize(1) - 1] ^= 0x40;
       return b;
     },
     ErrorKind::Damaged, "n\": the packed data does not match its CRC-32 in the integrity table"},
    {"a long name changed",
     [] {
       auto b = Covered();
       b[SecondRecord() + RecordNameOffset + 10] = 'x';
       return b;
     },
     ErrorKind::Damaged, "the packed data does not match its CRC-32 in the integrity table"},
    {"the last entry's packed size made smaller, which moves the end of the records off the table",
     [] {
       auto b = Covered();
       b[SecondRecord() + RecordPackedSizeOffset] -= 1;
       return b;
     },
     ErrorKind::Damaged, "the integrity table after the last entry is not where the entries end"},
    {"the table's unpacked CRC changed",
     [] {
       auto b = Covered();
       b[b.size() - TableCrcSize - 1] ^= 1;
       return b;
     },
     ErrorKind::Damaged, "the integrity table after the last entry does not match its CRC-32"},
    {"the table's CRC changed",
     [] {
       auto b = Covered();
       b.back() ^= 0x80;
       return b;
     },
     ErrorKind::Damaged, "the integrity table after the last entry does not match its CRC-32"},
    {"the table cut short",
     [] {
       auto b = Covered();
       b.resize(b.size() - 2);
       return b;
     },
     ErrorKind::Damaged, "the file ends inside the integrity table"},
    {"a table of no rows", [] { return WithRows({}); }, ErrorKind::Damaged,
     "the integrity table after the last entry lists no entries, or more than the archive holds"},
    {"more rows than entries",
     [] {
       return WithRows({1, 2, 2, 2});
     },
     ErrorKind::Damaged, "lists no entries, or more than the archive holds"},
    {"a row past the last entry",
     [] {
       return WithRows({1, 3});
     },
     ErrorKind::Damaged, "names an entry out of order or past the last one"},
    {"rows out of order",
     [] {
       return WithRows({2, 1});
     },
     ErrorKind::Damaged, "names an entry out of order or past the last one"},
    {"one row twice",
     [] {
       return WithRows({1, 1});
     },
     ErrorKind::Damaged, "names an entry out of order or past the last one"},
    {"a row for an entry that has room for a tag",
     [] {
       return WithRows({0, 1, 2});
     },
     ErrorKind::Damaged, "covers an entry whose name has room for a tag"},
    {"a long-named entry missing from the table", [] { return WithRows({1}); }, ErrorKind::Damaged,
     "m\": is missing from the integrity table"},
    {"a tag lost where the table shows the archive is checked",
     [] {
       auto b = testing::MakeTaggedInstaller({{LongName1, "bb"}, {"a.txt", "aaaa"}}, 10);
       b[10 + ArchiveHeaderSize + EntryRecordSize + testing::RunLengthBlock("bb").size() + RecordTagOffset] ^= 1;
       return b;
     },
     ErrorKind::Damaged, "entry 2 \"a.txt\": has lost its integrity tag"},

    {"a byte of a packed block changed",
     [] {
       auto b = Tagged();
       b.back() ^= 0x40;
       return b;
     },
     ErrorKind::Damaged, "entry 2 \"b.txt\": the packed data does not match its integrity tag"},
    {"the unpacked size changed",
     [] {
       auto b = Tagged();
       b[10 + ArchiveHeaderSize + EntryRecordSize] ^= 1;
       return b;
     },
     ErrorKind::Damaged, "entry 1 \"a.txt\": the packed data"},
    {"the unpacked CRC changed",
     [] {
       auto b = Tagged();
       b[10 + ArchiveHeaderSize + RecordUnpackedCrcOffset] ^= 1;
       return b;
     },
     ErrorKind::Damaged, "does not match its integrity tag"},
    {"a name changed",
     [] {
       auto b = Tagged();
       b[10 + ArchiveHeaderSize + RecordNameOffset + 1] = 'x';
       return b;
     },
     ErrorKind::Damaged, "entry 1 \"x.txt\": the packed data"},
    {"the second tag's magic lost",
     [] {
       auto b = Tagged();
       b[SecondRecord() + RecordTagOffset] = 0;
       return b;
     },
     ErrorKind::Damaged, "entry 2 \"b.txt\": has lost its integrity tag"},
    {"the first tag's magic lost",
     [] {
       auto b = Tagged();
       b[10 + ArchiveHeaderSize + RecordTagOffset + 1] = 0;
       return b;
     },
     ErrorKind::Damaged, "entry 1 \"a.txt\": has lost its integrity tag"},
    {"names that differ only in case",
     [] {
       return testing::MakeInstaller({{"Readme.txt", "a"}, {"README.TXT", "b"}}, 10);
     },
     ErrorKind::Unsafe, "\"Readme.txt\" and \"README.TXT\" are one file"},
    {"a file where a folder must be",
     [] {
       return testing::MakeInstaller({{"data", "a"}, {"data\\b.txt", "b"}}, 10);
     },
     ErrorKind::Unsafe, "\"data\" and \"data\\b.txt\" cannot both be written"},
    {"more bytes declared than the stream can hold", WithHugeSize, ErrorKind::Damaged,
     "entry 1 \"big.bin\": declares 2147483647 bytes, more than its packed data can hold"},
};

TEST(ArchiveIndexTest, ThePreScanRefusesDamagedArchivesNamingTheEntry) {
  for (const ScanCase& c : ScanCases) {
    const std::vector<uint8_t> installer = c.make();
    MemoryInputFile file(installer);
    Result<std::optional<ArchiveIndex>> index = ReadArchiveIndex(file, 10, "");
    ASSERT_FALSE(index.has_value()) << c.what;
    EXPECT_EQ(index.error().kind, c.kind) << c.what;
    EXPECT_NE(index.error().message.find(c.message), std::string::npos) << c.what << ": " << index.error().message;
  }
}

// The bound that refuses impossible sizes must never refuse a real stream: the densest one, a
// single 256-byte match code repeated with codes of no bits, stays below it.
TEST(ArchiveIndexTest, TheSizeBoundHoldsForTheDensestStream) {
  EXPECT_GE(MaxUnpackedBytes(7), 65536 * 256);  // one block of 65536 codes from a 7-byte head
  EXPECT_GE(MaxUnpackedBytes(70), 10 * 65536 * 256);
  EXPECT_LT(MaxUnpackedBytes(3), int64_t{0x7FFFFFFF});
  // 86 bytes hold 16 heads of 43 bits, and one more begun: 17 blocks, not the 18 of 40-bit heads.
  EXPECT_EQ(MaxUnpackedBytes(86), int64_t{17} * 65536 * 256);
  EXPECT_EQ(MaxUnpackedBytes(0x7FFFFFFF), (int64_t{0x7FFFFFFF} * 8 / 43 + 1) * 65536 * 256);
}

}  // namespace
}  // namespace szybki
