// The structure scan that list, verify and to-lzh rely on: what it reports of a good archive,
// and that an unrecognised one is an error there rather than a false.
#include "extract/archive_index.h"

#include <gtest/gtest.h>

#include "extract/testing/archive_fixture.h"
#include "pack/memory_input_file.h"

namespace szybki {
namespace {

// Builds small installers in memory with the archive at offset 10, scans them and checks the index
// against the bytes. The scan yields entries, and an entry is enough to read its packed block back
// later. A wrong password separates the two entry points: one fails, the other succeeds with an
// empty optional.
TEST(ArchiveIndexTest, ReportsEveryEntryWithItsOffsetAndSizes) {
  const auto installer = testing::MakeInstaller({{"a.txt", "aaaa"}, {"b\\c.txt", ""}, {"d", "x"}}, 10, 2);
  MemoryInputFile file(installer);
  Result<ArchiveIndex> index = ScanArchive(file, 10, "");
  ASSERT_TRUE(index.has_value()) << index.error().message;
  // Two, though three entries follow: the count is the one given to the fixture, not derived from
  // the records.
  EXPECT_EQ(index->fileCount, 2);
  ASSERT_EQ(index->entries.size(), 3u);
  // Records lie end to end, so each starts where the previous block stops and the last ends the
  // file.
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
  // LzhDecodeStream reads from the current position, so a block left at its end would count as 0
  // bytes.
  EXPECT_EQ(block.Position(), 0);
}

TEST(ArchiveIndexTest, AnUnrecognisedArchiveIsAnErrorForScanAndNulloptForTheReader) {
  const auto installer = testing::MakeInstaller({{"a.txt", "aaaa"}}, 10, -1, "tajne");
  MemoryInputFile file(installer);
  Result<ArchiveIndex> scanned = ScanArchive(file, 10, "");
  ASSERT_FALSE(scanned.has_value());
  EXPECT_NE(scanned.error().message.find("wrong password"), std::string::npos) << scanned.error().message;
  Result<std::optional<ArchiveIndex>> read = ReadArchiveIndex(file, 10, "");
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->has_value());
  // Only the password differs here, so it alone caused the failures above.
  EXPECT_TRUE(ScanArchive(file, 10, "tajne").has_value());
}

}  // namespace
}  // namespace szybki
