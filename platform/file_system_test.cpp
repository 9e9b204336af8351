// The machine's own file system (the Win32 backend under Wine, the POSIX one natively) in a
// scratch folder: each operation the reader and the builder rely on, with its failure.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"

#include <filesystem>
#include <string>

#include "testing/test_support.h"

namespace szybki {
namespace {

namespace stdfs = std::filesystem;

// The framework builds a new fixture object for each test, so files made by one test are not found
// through another's root.
class NativeFileSystemTest : public ::testing::Test {
 protected:
  // A test may have made the scratch folder the current one; it is removed after this.
  void TearDown() override { stdfs::current_path(stdfs::temp_directory_path()); }
  std::string At(const std::string& name) { return (root / name).string(); }

  // Returns the first failure of create, write or close. Close's status counts as well, because a
  // full disk may show only when the data is flushed.
  Status WriteFile(const std::string& path, const std::string& text) {
    auto file = fs.CreateOutputFile(path);
    if (!file) return std::unexpected(file.error());
    if (Status put = (*file)->Write(text.data(), static_cast<int32_t>(text.size())); !put) return put;
    return (*file)->Close();
  }
  // Reports failure inside the returned text, as the error message in angle brackets or "<short
  // read>", so a comparison of contents also shows why it failed. One Read is enough, since
  // InputFile gives fewer bytes than asked only at the end of the file.
  std::string ReadFile(const std::string& path) {
    auto file = fs.OpenRead(path);
    if (!file) return "<" + file.error().message + ">";
    std::string text(static_cast<size_t>((*file)->Size()), '\0');
    auto got = (*file)->Read(text.data(), static_cast<int32_t>(text.size()));
    return got && *got == static_cast<int32_t>(text.size()) ? text : "<short read>";
  }

  FileSystem& fs = NativeFileSystem();
  testing::ScratchFolder scratch;
  // Must stay below scratch: members are initialised in declaration order, and this one reads
  // scratch.path().
  stdfs::path root = scratch.path();
};

// WriteAt fills in bytes already written and leaves the next write appending at the end: the
// builder streams a block and then writes its record in front of it.
TEST_F(NativeFileSystemTest, WriteAtOverwritesInPlaceAndWritesGoOnAtTheEnd) {
  auto file = fs.CreateOutputFile(At("p.bin"));
  ASSERT_TRUE(file.has_value()) << file.error().message;
  ASSERT_TRUE((*file)->Write("....tail", 8).has_value());
  ASSERT_TRUE((*file)->WriteAt(1, "AB", 2).has_value());
  ASSERT_TRUE((*file)->Write("!", 1).has_value());
  ASSERT_TRUE((*file)->Close().has_value());
  EXPECT_EQ(ReadFile(At("p.bin")), ".AB.tail!");
}

// A fresh file written through WriteAt alone, past its end and out of order, as the segments of
// a large entry are.
TEST_F(NativeFileSystemTest, WriteAtFillsAFreshFileInAnyOrder) {
  auto file = fs.CreateOutputFile(At("s.bin"));
  ASSERT_TRUE(file.has_value()) << file.error().message;
  ASSERT_TRUE((*file)->WriteAt(8, "third", 5).has_value());
  ASSERT_TRUE((*file)->WriteAt(0, "first", 5).has_value());
  ASSERT_TRUE((*file)->WriteAt(5, "2nd", 3).has_value());
  ASSERT_TRUE((*file)->Close().has_value());
  EXPECT_EQ(ReadFile(At("s.bin")), "first2ndthird");
}

TEST_F(NativeFileSystemTest, CreateTruncatesAndReadSeeksAndStopsAtTheEnd) {
  ASSERT_TRUE(WriteFile(At("a.bin"), "0123456789").has_value());
  ASSERT_TRUE(WriteFile(At("a.bin"), "abcdef").has_value());  // replaces, does not append
  auto file = fs.OpenRead(At("a.bin"));
  ASSERT_TRUE(file.has_value()) << file.error().message;
  EXPECT_EQ((*file)->Size(), 6);
  ASSERT_TRUE((*file)->Seek(4).has_value());
  char buffer[8] = {};
  // Asks for 8 bytes from position 4 of a 6-byte file: the 2 that remain are delivered as a
  // success, and the position stops at 6.
  auto got = (*file)->Read(buffer, 8);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ((*file)->Position(), 6);
}

// A second reader of an open file reads the same bytes at a position of its own, and outlives
// neither's reads: the read commands check blocks on several threads through such readers.
TEST_F(NativeFileSystemTest, AnotherReaderReadsTheSameFileAtItsOwnPosition) {
  ASSERT_TRUE(WriteFile(At("a.bin"), "0123456789").has_value());
  auto file = fs.OpenRead(At("a.bin"));
  ASSERT_TRUE(file.has_value()) << file.error().message;
  ASSERT_TRUE((*file)->Seek(2).has_value());
  std::unique_ptr<InputFile> other = (*file)->OpenAnother();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Size(), 10);
  ASSERT_TRUE(other->Seek(7).has_value());
  char mine[3] = {}, theirs[3] = {};
  ASSERT_EQ((*file)->Read(mine, 3).value_or(-1), 3);
  ASSERT_EQ(other->Read(theirs, 3).value_or(-1), 3);
  EXPECT_EQ(std::string(mine, 3), "234");
  EXPECT_EQ(std::string(theirs, 3), "789");
  file->reset();  // the second reader stands on its own
  ASSERT_TRUE(other->Seek(0).has_value());
  ASSERT_EQ(other->Read(theirs, 3).value_or(-1), 3);
  EXPECT_EQ(std::string(theirs, 3), "012");
}

TEST_F(NativeFileSystemTest, FoldersAreCreatedOnceAndRelativeToTheCurrentFolder) {
  EXPECT_TRUE(fs.CreateFolder(At("sub")));
  EXPECT_FALSE(fs.CreateFolder(At("sub")));  // exists
  EXPECT_TRUE(fs.FolderExists(At("sub")));
  EXPECT_TRUE(fs.FolderExists(At("sub") + NativeSeparator));
  // Changes the current folder of the whole process, so the relative "inner" below lands in
  // root/sub/inner.
  ASSERT_TRUE(fs.SetCurrentFolder(At("sub")));
  EXPECT_TRUE(fs.CreateFolder("inner"));
  EXPECT_TRUE(stdfs::is_directory(root / "sub" / "inner"));
  EXPECT_FALSE(fs.SetCurrentFolder(At("missing")));
  // CreateFolder makes one level only: with the parent absent it fails instead of creating the
  // whole path.
  EXPECT_FALSE(fs.CreateFolder(At("missing") + NativeSeparator + "x"));
}

TEST_F(NativeFileSystemTest, RenameReplacesAndRemoveDeletes) {
  ASSERT_TRUE(WriteFile(At("new"), "new").has_value());
  ASSERT_TRUE(WriteFile(At("old"), "old").has_value());
  ASSERT_TRUE(fs.Rename(At("new"), At("old")).has_value());
  EXPECT_EQ(ReadFile(At("old")), "new");
  EXPECT_FALSE(stdfs::exists(root / "new"));
  ASSERT_TRUE(fs.Remove(At("old")).has_value());
  EXPECT_FALSE(stdfs::exists(root / "old"));
  // The file is already gone, so a second Remove has to report an error rather than pass quietly.
  EXPECT_FALSE(fs.Remove(At("old")).has_value());
}

TEST_F(NativeFileSystemTest, FailuresAreIoErrorsNamingThePath) {
  auto missing = fs.OpenRead(At("missing.exe"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_NE(missing.error().message.find("missing.exe"), std::string::npos) << missing.error().message;
  auto inMissingFolder = fs.CreateOutputFile(At("no") + NativeSeparator + "a.txt");
  ASSERT_FALSE(inMissingFolder.has_value());
  EXPECT_EQ(inMissingFolder.error().kind, ErrorKind::Io);
  // Neither an absent path nor an ordinary file counts as a link, and the absent one gives false
  // rather than an error.
  EXPECT_FALSE(fs.IsLink(At("missing.exe")));
  ASSERT_TRUE(WriteFile(At("plain"), "x").has_value());
  EXPECT_FALSE(fs.IsLink(At("plain")));
}

// What the installer tells its user rests on these: the path, what was being done, and why.
TEST_F(NativeFileSystemTest, FailuresCarryThePathWhatWasDoneAndWhy) {
  struct Case {
    std::string path;
    Error error;
    FileAction action;
    ErrorReason reason;
  };
  const std::string inMissingFolder = At("no") + NativeSeparator + "a.txt";
  // The folder exists here, so the name alone causes the failure: 300 characters exceed the 255
  // that common file systems allow in one component.
  const std::string longName = At(std::string(300, 'n'));
  // The calls run while the array is built, and error() may be used only on a result that failed,
  // so a case added here must be a call that fails.
  const Case cases[] = {
      {At("missing.exe"), fs.OpenRead(At("missing.exe")).error(), FileAction::Read, ErrorReason::NoSuchFile},
      {inMissingFolder, fs.CreateOutputFile(inMissingFolder).error(), FileAction::Write, ErrorReason::NoSuchFolder},
      {longName, fs.CreateOutputFile(longName).error(), FileAction::Write, ErrorReason::PathTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.path, c.path) << c.error.message;
    EXPECT_EQ(c.error.action, c.action) << c.error.message;
    EXPECT_EQ(c.error.reason, c.reason) << c.error.message;
    // Zero stands for no system code, so each of these errors must carry the one the system gave.
    EXPECT_NE(c.error.systemCode, 0u) << c.error.message;
  }
}

// The temporary name is the writer's business: a failure names the file that was asked for.
TEST_F(NativeFileSystemTest, AnAtomicWriteFailureNamesTheTargetNotTheTemporaryFile) {
  const std::string target = At("no") + NativeSeparator + "setup.exe";
  // The callback writes nothing and succeeds, which leaves the missing folder "no" as the cause of
  // the failure.
  Status written = WriteFileAtomically(fs, target, [](OutputStream&) { return Status{}; });
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().path, target);
  EXPECT_EQ(written.error().reason, ErrorReason::NoSuchFolder);
}

// The mode is shared by the whole process, so this holds only while no test run earlier in it
// leaves another mode set.
TEST(FileOpenModeTest, StartsReadOnly) { EXPECT_EQ(CurrentFileOpenMode(), FileOpenMode::ReadOnly); }

}  // namespace
}  // namespace szybki
