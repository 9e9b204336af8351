// The POSIX backend never writes through a symbolic link: a link where the output file should
// be is refused and the file it points to stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

namespace stdfs = std::filesystem;

TEST(PosixFileSystemTest, CreateFileRefusesASymbolicLinkAndLeavesItsTargetAlone) {
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  stdfs::create_directories(root / "dir");
  std::ofstream(root / "victim") << "keep";
  stdfs::create_symlink(root / "victim", root / "link");
  stdfs::create_directory_symlink(root / "dir", root / "dirlink");

  auto created = NativeFileSystem().CreateOutputFile((root / "link").string());
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().kind, ErrorKind::Unsafe) << created.error().message;
  std::ifstream victim(root / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");

  EXPECT_TRUE(NativeFileSystem().IsLink((root / "link").string()));
  EXPECT_TRUE(NativeFileSystem().IsLink((root / "dirlink").string() + "/"));  // a trailing slash does not follow it
  EXPECT_FALSE(NativeFileSystem().IsLink((root / "dir").string()));
}

// As on Windows, a read-only file is not replaced by a rename, even for root, who may write anywhere.
TEST(PosixFileSystemTest, RenameRefusesToReplaceAReadOnlyFileNamingIt) {
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  std::ofstream(root / "new") << "new";
  std::ofstream(root / "kept") << "old";
  stdfs::permissions(root / "kept", stdfs::perms::owner_read | stdfs::perms::group_read);
  Status renamed = NativeFileSystem().Rename((root / "new").string(), (root / "kept").string());
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(renamed.error().message, (root / "kept").string() + ": is read-only, not replaced");
  std::ifstream kept(root / "kept");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
}

// What the uninstaller reaches files through: a link below a held folder is refused, never
// followed nor removed; a folder is removed only while empty.
TEST(PosixFileSystemTest, FolderReadsAndRemovalsNeverFollowALink) {
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  stdfs::create_directories(root / "inst" / "full");
  stdfs::create_directories(root / "inst" / "empty");
  stdfs::create_directories(root / "outside");
  std::ofstream(root / "outside" / "victim") << "keep";
  std::ofstream(root / "inst" / "full" / "a") << "abc";
  stdfs::create_directory_symlink(root / "outside", root / "inst" / "dirlink");
  stdfs::create_symlink(root / "outside" / "victim", root / "inst" / "filelink");

  Result<std::unique_ptr<Folder>> inst = NativeFileSystem().OpenFolder((root / "inst").string());
  ASSERT_TRUE(inst.has_value());
  Folder& folder = **inst;
  Result<std::unique_ptr<Folder>> link = folder.OpenExistingBelow("dirlink");
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error().kind, ErrorKind::Unsafe);
  Result<std::unique_ptr<Folder>> missing = folder.OpenExistingBelow("none");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, nullptr);
  EXPECT_FALSE(stdfs::exists(root / "inst" / "none"));  // never created
  Result<std::unique_ptr<InputFile>> read = folder.OpenReadIn("filelink");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, ErrorKind::Unsafe);
  Result<std::unique_ptr<Folder>> full = folder.OpenExistingBelow("full");
  ASSERT_TRUE(full.has_value() && *full);
  Result<std::unique_ptr<InputFile>> a = (*full)->OpenReadIn("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ((*a)->Size(), 3);

  EXPECT_FALSE(folder.RemoveFolderIn("dirlink").has_value());
  EXPECT_FALSE(folder.RemoveFolderIn("full").has_value());
  EXPECT_TRUE(folder.RemoveFolderIn("empty").has_value());
  EXPECT_TRUE(stdfs::is_symlink(root / "inst" / "dirlink"));
  EXPECT_TRUE(stdfs::exists(root / "inst" / "full" / "a"));
  EXPECT_FALSE(stdfs::exists(root / "inst" / "empty"));
  EXPECT_TRUE(stdfs::exists(root / "outside" / "victim"));
}

}  // namespace
}  // namespace szybki
