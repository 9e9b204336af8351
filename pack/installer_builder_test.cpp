#include "pack/installer_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

#include "format/archive_index.h"
#include "format/archive_writer.h"
#include "format/codepage.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "format/settings_record.h"
#include "format/uninstaller_image.h"
#include "lzh/lzh_decoder.h"
#include "pack/ahead_encoder.h"
#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "pack/lha/lha_writer.h"
#include "pack/pe_image.h"
#include "platform/atomic_file.h"
#include "platform/memory_input_file.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

#ifdef _WIN32
const std::string Out = "C:\\out\\setup.exe";
#else
const std::string Out = "/out/setup.exe";
#endif

class InstallerBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteWholeFile(scratch / "in/KESTRIX.EXE", testing::CorpusPrefix("notepad.exe", 50000));
    testing::WriteWholeFile(scratch / "in/data/empty.dat", {});
    fs.AddFolder(Out.substr(0, Out.size() - 10));
  }
  Status Build(std::span<const uint8_t> withStub, const InstallerSettings& settings = {}) {
    auto plan = PlanFolder(scratch / "in", DefaultCodePage, EncodeLevel::Fast);
    if (!plan) return std::unexpected(plan.error());
    return BuildInstaller(fs, Out, withStub, *plan, {}, settings);
  }

  testing::ScratchFolder scratch;
  testing::MemoryFileSystem fs;
  const Bytes stub = Bytes(700, 'S');
};

TEST_F(InstallerBuilderTest, WritesWhatTheReaderReadsBack) {
  ASSERT_TRUE(Build(stub));
  const Bytes& setup = *fs.File(Out);
  EXPECT_EQ(Bytes(setup.begin(), setup.begin() + 700), stub);
  EXPECT_EQ(Bytes(setup.begin() + 700, setup.begin() + PayloadOffset), Bytes(PayloadOffset - 700, 0));
  MemoryInputFile file(setup);
  auto index = ScanArchive(file, PayloadOffset, "");
  ASSERT_TRUE(index) << index.error().message;
  ASSERT_EQ(index->fileCount, 2);
  const std::pair<std::string, Bytes> expected[] = {{"KESTRIX.EXE", testing::CorpusPrefix("notepad.exe", 50000)},
                                                    {"data\\empty.dat", {}}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(index->entries[i].name, expected[i].first);
    MemoryStream block, contents;
    ASSERT_TRUE(ReadPackedBlock(file, index->entries[i], block));
    ASSERT_TRUE(LzhDecodeStream(block, contents));
    EXPECT_TRUE(contents.Bytes() == expected[i].second) << expected[i].first;
    EXPECT_TRUE(index->entries[i].tagged) << expected[i].first;
    EXPECT_EQ(index->entries[i].unpackedCrc, Crc32Of(expected[i].second)) << expected[i].first;
  }
}

// Each block is streamed to the file and its record filled in afterwards: the bytes are exactly
// those of the archive writer given the whole blocks, the integrity table included for a name
// with no room for a tag.
TEST_F(InstallerBuilderTest, StreamedBlocksGiveTheBytesOfTheWholeBlockWriter) {
  const std::string longName = "data\\" + std::string(70, 'z');
  testing::WriteWholeFile(scratch / "in/data" / std::string(70, 'z'), testing::CorpusPrefix("GPL-3", 20000));
  ASSERT_TRUE(Build(stub));
  MemoryInputFile file(*fs.File(Out));
  auto index = ScanArchive(file, PayloadOffset, "");
  ASSERT_TRUE(index) << index.error().message;
  MemoryStream expected;
  ASSERT_TRUE(expected.Write(fs.File(Out)->data(), PayloadOffset));
  ArchiveWriter writer(expected);
  ASSERT_TRUE(writer.WriteHeader(3));
  for (const ArchiveEntry& entry : index->entries) {
    EXPECT_TRUE(entry.tagged) << entry.name;
    MemoryStream block, contents;
    ASSERT_TRUE(ReadPackedBlock(file, entry, block));
    ASSERT_TRUE(LzhDecodeStream(block, contents));
    ASSERT_TRUE(writer.WriteEntry(entry.name, block.Bytes(), Crc32Of(contents.Bytes())));
  }
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(index->entries[2].name, longName);
  EXPECT_TRUE(expected.Bytes() == *fs.File(Out));
}

// --from-lzh tags its entries too: the CRC-32 of a carried -lh5- member comes from the decoding
// that checks it, that of a stored one from its bytes.
TEST_F(InstallerBuilderTest, EntriesFromAnLhaArchiveAreTaggedWithTheirContentsCrc) {
  const Bytes text = testing::CorpusPrefix("notepad.exe", 3000);
  auto stream = LzhEncodeBytes(text, EncodeLevel::Fast);
  ASSERT_TRUE(stream);
  const Bytes stored{'a', 'b', 'c'};
  MemoryStream lzh;
  LhaWriter writer(lzh);
  ASSERT_TRUE(writer.Add({"packed.bin", lha::MethodLh5, *stream, static_cast<uint32_t>(text.size()), Crc16(text)}));
  ASSERT_TRUE(writer.Add({"stored.txt", lha::MethodLh0, stored, 3, Crc16(stored)}));
  ASSERT_TRUE(writer.Finish());
  MemoryInputFile archive(lzh.Bytes());
  auto members = ReadLhaArchive(archive, "in.lzh");
  ASSERT_TRUE(members) << members.error().message;
  auto plan = PlanLhaArchive(archive, "in.lzh", *members, EncodeLevel::Fast);
  ASSERT_TRUE(plan) << plan.error().message;
  ASSERT_TRUE(BuildInstaller(fs, Out, stub, *plan, {}));
  MemoryInputFile setup(*fs.File(Out));
  auto index = ScanArchive(setup, PayloadOffset, "");
  ASSERT_TRUE(index) << index.error().message;
  ASSERT_EQ(index->entries.size(), 2u);
  EXPECT_TRUE(index->entries[0].tagged && index->entries[1].tagged);
  EXPECT_EQ(index->entries[0].unpackedCrc, Crc32Of(text));
  EXPECT_EQ(index->entries[1].unpackedCrc, Crc32Of(stored));
}

// Whichever file-system call fails, neither the installer nor its temporary file is left.
TEST_F(InstallerBuilderTest, LeavesNothingWhenAnyCallFails) {
  ASSERT_TRUE(Build(stub));
  const int calls = fs.Calls();
  ASSERT_TRUE(fs.Remove(Out));
  int failed = 0;
  for (int k = 1; k <= calls; ++k) {
    fs.FailAtCall(k);
    Status built = Build(stub);
    fs.FailAtCall(0);
    if (built) {
      ASSERT_TRUE(fs.Remove(Out));  // the failed call was one whose failure the build may ignore
      continue;
    }
    ++failed;
    EXPECT_FALSE(fs.HasFile(Out)) << "call " << k;
    EXPECT_TRUE(fs.Files().empty()) << "call " << k << ": nothing left, not even a temporary file";
  }
  EXPECT_GT(failed, calls / 2);
}

// The uninstaller goes after the archive, where the reader stops; the installer's checksum is that
// of the whole file; a step before the rename that fails leaves nothing.
TEST_F(InstallerBuilderTest, CarriesTheUninstallerAfterTheArchive) {
  auto plan = PlanFolder(scratch / "in", DefaultCodePage, EncodeLevel::Fast);
  ASSERT_TRUE(plan);
  Bytes pe(1024, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3C] = 0x40;
  std::copy_n("PE\0\0", 4, pe.begin() + 0x40);
  pe[0x40 + 24] = 0x0B;  // PE32
  pe[0x40 + 25] = 0x01;
  pe[0x40 + 24 + 92] = 16;  // directories
  // Holding the integrity table's magic, which the reader must not look for in it.
  Bytes uninstaller = Bytes(3000, 'U');
  std::copy(IntegrityTableMagic.begin(), IntegrityTableMagic.end(), uninstaller.begin() + 100);
  InstallerSettings settings;
  settings.uninstaller = true;
  EXPECT_FALSE(BuildInstaller(fs, Out, pe, *plan, {}, settings));  // no uninstaller to carry
  InstallerExtras extras;
  extras.uninstaller = uninstaller;
  std::string renamedFrom;
  extras.beforeRename = [&](const std::string& path) -> Status {
    renamedFrom = path;
    return {};
  };
  ASSERT_TRUE(BuildInstaller(fs, Out, pe, *plan, {}, settings, 1, extras));
  EXPECT_NE(renamedFrom.find(".szybki-part"), std::string::npos) << renamedFrom;
  const Bytes& setup = *fs.File(Out);
  MemoryInputFile file(setup);
  auto index = ScanArchive(file, PayloadOffset, "");
  ASSERT_TRUE(index) << index.error().message;
  EXPECT_EQ(index->entries.size(), 2u);
  EXPECT_EQ(static_cast<size_t>(index->end) + UninstallerImageHeaderSize + uninstaller.size(), setup.size());
  MemoryStream copied;
  ASSERT_TRUE(CopyUninstallerImage(file, index->end, copied));
  EXPECT_TRUE(copied.Bytes() == uninstaller);
  MemoryInputFile whole(setup);
  EXPECT_TRUE(CheckPeFile(whole, "setup.exe"));

  ASSERT_TRUE(fs.Remove(Out));
  extras.beforeRename = [](const std::string&) { return Fail(ErrorKind::Io, "the signer failed"); };
  EXPECT_FALSE(BuildInstaller(fs, Out, pe, *plan, {}, settings, 1, extras));
  EXPECT_TRUE(fs.Files().empty());
}

TEST_F(InstallerBuilderTest, RefusesAStubThatDoesNotFitBeforeThePayload) {
  Status built = Build(Bytes(PayloadOffset + 1, 'S'));
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().message.find("151961"), std::string::npos) << built.error().message;
  EXPECT_FALSE(fs.HasFile(Out));
  EXPECT_TRUE(Build(Bytes(PayloadOffset, 'S')));
}

// Settings go into the padding's last bytes; the defaults leave the padding as it always was.
TEST_F(InstallerBuilderTest, WritesTheSettingsRecordOnlyForOtherSettings) {
  InstallerSettings branded;
  branded.title = "Edytor";
  ASSERT_TRUE(Build(stub, branded));
  const Bytes withRecord = *fs.File(Out);
  const auto record = std::span<const uint8_t>(withRecord).subspan(SettingsRecordOffset, SettingsRecordSize);
  InstallerSettings read;
  ASSERT_EQ(DecodeSettingsRecord(record, read), SettingsRecordState::Valid);
  EXPECT_EQ(read, branded);
  EXPECT_EQ(Bytes(withRecord.begin() + 700, withRecord.begin() + SettingsRecordOffset),
            Bytes(SettingsRecordOffset - 700, 0));

  ASSERT_TRUE(Build(stub));
  const Bytes plain = *fs.File(Out);
  EXPECT_EQ(Bytes(plain.begin() + 700, plain.begin() + PayloadOffset), Bytes(PayloadOffset - 700, 0));
  EXPECT_EQ(Bytes(plain.begin() + PayloadOffset, plain.end()),
            Bytes(withRecord.begin() + PayloadOffset, withRecord.end()));

  // A stub that fills the padding leaves no room for the record.
  const Status tooBig = Build(Bytes(SettingsRecordOffset + 1, 'S'), branded);
  ASSERT_FALSE(tooBig);
  EXPECT_NE(tooBig.error().message.find("settings"), std::string::npos) << tooBig.error().message;
  branded.title.clear();
  const Status empty = Build(stub, branded);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, ErrorKind::Unsupported);
}

// A folder of many small files of varied real data, with (when `large`) a file past the size
// made ahead in the middle: small files are made side by side on worker threads, the large one
// in order.
void WriteManySmallFiles(const std::filesystem::path& folder, bool large = true) {
  std::vector<Bytes> sources;
  for (const char* name : {"GPL-3", "notepad.exe", "user32.dll", "copyrights.txt", "comctl32.dll"})
    sources.push_back(testing::CorpusPrefix(name, 13000));
  for (int i = 0; i < 30; ++i) {
    const Bytes& source = sources[static_cast<size_t>(i % 5)];
    const size_t size = std::min(source.size(), 1000 + static_cast<size_t>(i) * 3301 % 12000);
    testing::WriteWholeFile(folder / ("d" + std::to_string(i % 4)) / ("f" + std::to_string(i)),
                            Bytes(source.begin(), source.begin() + static_cast<ptrdiff_t>(size)));
  }
  testing::WriteWholeFile(folder / "d1/empty", {});
  if (!large) return;
  // Past AheadEntryBytes, yet quick: a short period repeated, so long matches.
  const Bytes period = testing::CorpusPrefix("notepad.exe", 5000);
  ASSERT_FALSE(period.empty());
  Bytes repeated;
  while (repeated.size() <= static_cast<size_t>(AheadEntryBytes))
    repeated.insert(repeated.end(), period.begin(), period.end());
  testing::WriteWholeFile(folder / "d1/large", repeated);
}

// The installer's bytes do not depend on the thread count, at any level: one entry at a time,
// and small entries made ahead on a few or on more threads than there are entries. (A large
// entry's own segments are checked at every level in lzh_encoder_test.cpp; here it is the fast
// level's only, to keep the test quick.)
TEST_F(InstallerBuilderTest, ThreadCountDoesNotChangeTheBytes) {
  WriteManySmallFiles(scratch / "fast", true);
  WriteManySmallFiles(scratch / "small", false);
  for (const EncodeLevel level : {EncodeLevel::Fast, EncodeLevel::Default, EncodeLevel::Best}) {
    std::optional<Bytes> single;
    for (const int threads : {1, 3, 64}) {
      auto plan = PlanFolder(scratch / (level == EncodeLevel::Fast ? "fast" : "small"), DefaultCodePage, level);
      ASSERT_TRUE(plan) << plan.error().message;
      ASSERT_TRUE(BuildInstaller(fs, Out, stub, *plan, {}, {}, threads));
      if (!single) {
        single = *fs.File(Out);
        continue;
      }
      EXPECT_TRUE(*fs.File(Out) == *single) << "level " << static_cast<int>(level) << ", " << threads << " threads";
    }
  }
}

// Entries made ahead are reported as the entries written in order would be: progress counts each
// entry once, in plan order, and the first entry that fails is the one named, even when a later
// one of the same run failed first on another thread; nothing is written.
TEST_F(InstallerBuilderTest, EntriesMadeAheadReportInPlanOrder) {
  WriteManySmallFiles(scratch / "many", false);
  auto plan = PlanFolder(scratch / "many", DefaultCodePage, EncodeLevel::Fast);
  ASSERT_TRUE(plan) << plan.error().message;
  std::vector<int> done;
  ASSERT_TRUE(BuildInstaller(
      fs, Out, stub, *plan, [&](const BuildCounters& c) { done.push_back(c.filesDone); }, {}, 4));
  done.erase(std::unique(done.begin(), done.end()), done.end());
  std::erase(done, 0);
  std::vector<int> expected(plan->size());
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(done, expected);
  ASSERT_TRUE(fs.Remove(Out));

  std::string serialError;
  for (const int threads : {1, 8}) {
    auto again = PlanFolder(scratch / "many", DefaultCodePage, EncodeLevel::Fast);
    ASSERT_TRUE(again) << again.error().message;
    std::filesystem::remove(scratch / "many/d0/f12");
    std::filesystem::remove(scratch / "many/d1/f9");
    Status built = BuildInstaller(fs, Out, stub, *again, {}, {}, threads);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().message.find("d0\\f12"), std::string::npos) << built.error().message;
    if (threads == 1) serialError = built.error().message;
    EXPECT_EQ(built.error().message, serialError);
    EXPECT_FALSE(fs.HasFile(Out));
    WriteManySmallFiles(scratch / "many", false);
  }
}

}  // namespace
}  // namespace szybki
