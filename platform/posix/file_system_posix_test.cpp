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

}  // namespace
}  // namespace szybki
