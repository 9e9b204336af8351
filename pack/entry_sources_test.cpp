// The builder refuses exactly what the reader refuses: one table of names, each row given to the
// reader (an archive forged with those names) and to the builder's planning (as an LHA
// archive's members and, on POSIX, as a folder's files), which must agree, for the same reason.
#include "pack/entry_sources.h"

#include <gtest/gtest.h>

#include "format/archive_index.h"
#include "format/codepage.h"
#include "pack/lha/lha_format.h"
#include "platform/memory_input_file.h"
#include "testing/archive_fixture.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

struct NamesRow {
  std::vector<std::string> names;  // UTF-8, "\" between folders
  int codePage;
  const char* refusal;  // a piece of both messages; nullptr: both accept
  bool onDisk;          // the names can all be files of one folder here
};

// clang-format off
const NamesRow kRows[] = {
    {{"KESTRIX.EXE", "data\\pl\\teksty.txt", "Łódź.txt"}, 1250, nullptr, true},
    {{"Data\\x.txt", "data\\y.txt"}, 1250, nullptr, true},  // one folder on Windows, which is fine
    {{"Łódź.txt", "łódź\\plik.txt"}, 1250, nullptr, true},
    {{"ß.txt", "SS.txt", "µ", "M"}, 1252, nullptr, true},
    {{"README.TXT", "readme.txt"}, 1250, "are one file", true},
    {{"ą.txt", "Ą.txt"}, 1250, "are one file on Windows with code page 1250", true},
    {{"ч.txt", "Ч.txt"}, 1251, "are one file on Windows with code page 1251", true},
    {{"ÿ", "Ÿ"}, 1252, "are one file on Windows with code page 1252", true},
    // Not letters in the packager's code page, but a pair of them where the installer may run.
    {{"×", "÷"}, 1252, "are one file on Windows with code page 1251", true},
    {{"a", "A\\b.txt"}, 1250, "cannot both be written", true},
    {{"ą", "Ą\\b.txt"}, 1250, "cannot both be written on Windows with code page 1250", true},
    {{"lib", "lib\\x.dll"}, 1250, "cannot both be written", false},
    {{"COM0.txt"}, 1250, "reserved device", true},
    {{"sub\\LPT0"}, 1250, "reserved device", true},
    {{"CON"}, 1250, "reserved device", true},
    {{"a:b"}, 1250, "colon", true},
    {{"x."}, 1250, "ending in a dot", true},
    {{"what?"}, 1250, "forbids", true},
    {{"..\\evil.dll"}, 1250, "\"..\"", false},
    {{"a.txt.szybki-part"}, 1250, "kept for files being written", true},
};
// clang-format on

std::vector<std::string> Stored(const NamesRow& row) {
  std::vector<std::string> stored;
  for (const std::string& name : row.names) stored.push_back(Utf8ToCodePage(name, row.codePage).value());
  return stored;
}

// The reader's verdict on an archive that holds these names (forged: the writer would refuse).
Status ReaderVerdict(const std::vector<std::string>& stored) {
  std::vector<uint8_t> installer = testing::MakeInstaller({}, 10, static_cast<int32_t>(stored.size()));
  const std::vector<uint8_t> block = testing::RunLengthBlock("x");
  for (const std::string& name : stored)
    testing::AppendRawEntry(installer, name, static_cast<int32_t>(block.size()), block);
  MemoryInputFile file(installer);
  Result<std::optional<ArchiveIndex>> index = ReadArchiveIndex(file, 10, "");
  if (!index) return std::unexpected(index.error());
  return {};
}

// `pack --from-lzh`: planning checks the members' names before it reads any of their data.
Status LhaVerdict(const std::vector<std::string>& stored) {
  std::vector<LhaMember> members;
  for (const std::string& name : stored) members.push_back({name, std::string(lha::MethodLh0), 2, 0, 1, 1, 0});
  const std::vector<uint8_t> nothing;
  MemoryInputFile archive(nothing);
  auto plan = PlanLhaArchive(archive, "in.lzh", members, EncodeLevel::Fast);
  if (!plan) return std::unexpected(plan.error());
  return {};
}

void ExpectVerdict(const Status& verdict, const NamesRow& row, const char* who) {
  if (row.refusal == nullptr) {
    EXPECT_TRUE(verdict.has_value()) << who << " " << row.names[0] << ": " << verdict.error().message;
    return;
  }
  ASSERT_FALSE(verdict.has_value()) << who << " accepted " << row.names[0];
  EXPECT_EQ(verdict.error().kind, ErrorKind::Unsafe) << who << ": " << verdict.error().message;
  EXPECT_NE(verdict.error().message.find(row.refusal), std::string::npos) << who << ": " << verdict.error().message;
}

TEST(EntrySourcesTest, PlanningRefusesExactlyWhatTheReaderRefuses) {
  for (const NamesRow& row : kRows) {
    const std::vector<std::string> stored = Stored(row);
    ExpectVerdict(ReaderVerdict(stored), row, "the reader");
    ExpectVerdict(LhaVerdict(stored), row, "planning an LHA archive");
  }
}

#ifndef _WIN32
// On POSIX a folder can hold names that differ only in case, as a packager's folder on Linux does.
TEST(EntrySourcesTest, PlanningAFolderRefusesWhatTheReaderRefusesNamingTheFiles) {
  for (const NamesRow& row : kRows) {
    if (!row.onDisk) continue;
    testing::ScratchFolder folder;
    for (std::string name : row.names) {
      for (char& c : name)
        if (c == '\\') c = '/';
      testing::WriteWholeFile(folder / name, {'x'});
    }
    auto plan = PlanFolder(folder.path(), row.codePage, EncodeLevel::Fast);
    const Status verdict = plan ? Status{} : Status(std::unexpected(plan.error()));
    ExpectVerdict(verdict, row, "planning a folder");
    // Messages name the files as the packager knows them, in UTF-8.
    if (!plan && row.names.size() == 2) {
      std::string second = row.names[1];
      EXPECT_NE(plan.error().message.find(second), std::string::npos) << plan.error().message;
    }
  }
}
#endif

// Given twice, a member would be lost: the builder refuses what the reader lets replace.
TEST(EntrySourcesTest, PlanningRefusesAMemberGivenTwice) {
  ASSERT_TRUE(ReaderVerdict({"a.txt", "a.txt"}).has_value());
  Status twice = LhaVerdict({"a.txt", "b.txt", "a.txt"});
  ASSERT_FALSE(twice.has_value());
  EXPECT_NE(twice.error().message.find("in.lzh: entries \"a.txt\" and \"a.txt\" are the same name"), std::string::npos)
      << twice.error().message;
}

}  // namespace
}  // namespace szybki
