#include "pack/dir_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/test_support.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<SourceFile>& files) {
  std::vector<std::string> names;
  for (const SourceFile& f : files) names.push_back(f.name);
  return names;
}

// Byte order (capitals first), a folder's files at its place ("a" before "a.txt"), empty folders
// give no file and are named, each of them, a folder before its sub-folders.
TEST(DirWalk, ListsFilesInByteOrderAndNamesEveryEmptyFolder) {
  testing::ScratchFolder scratch;
  for (const char* name : {"b", "a/z", "a/b", "Q", "a.txt", "c/d/e"})
    testing::WriteWholeFile(scratch / name, std::vector<uint8_t>(std::string_view(name).size(), 'x'));
  fs::create_directories(scratch / "Z/empty");
  fs::create_directories(scratch / "a/nic");
  auto listing = WalkFolder(scratch.path());
  ASSERT_TRUE(listing) << listing.error().message;
  const std::vector<SourceFile>& files = listing->files;
  ASSERT_EQ(Names(files), (std::vector<std::string>{"Q", "a\\b", "a\\z", "a.txt", "b", "c\\d\\e"}));
  EXPECT_EQ(files[5].size, 5);
  EXPECT_EQ(testing::ReadWholeFile(files[1].path), std::vector<uint8_t>(3, 'x'));
  EXPECT_EQ(listing->emptyFolders, (std::vector<std::string>{"Z", "Z\\empty", "a\\nic"}));
  EXPECT_TRUE(listing->refused.empty());
}

TEST(DirWalk, RefusesWhatIsNotAFolder) {
  testing::ScratchFolder scratch;
  testing::WriteWholeFile(scratch / "file", {'x'});
  EXPECT_FALSE(WalkFolder(scratch / "file"));
  fs::create_directories(scratch / "empty");
  EXPECT_TRUE(WalkFolder(scratch / "empty")->files.empty());
  EXPECT_FALSE(WalkFolder(scratch / "missing"));
}

#ifndef _WIN32
// A link to a file is read as the file; a link to a folder could loop and is refused by name.
TEST(DirWalk, FollowsFileLinksAndRefusesFolderLinks) {
  testing::ScratchFolder scratch;
  testing::WriteWholeFile(scratch / "in/real.txt", {'r'});
  fs::create_symlink(scratch / "in/real.txt", scratch / "in/link.txt");
  auto files = WalkFolder(scratch / "in");
  ASSERT_TRUE(files) << files.error().message;
  EXPECT_EQ(Names(files->files), (std::vector<std::string>{"link.txt", "real.txt"}));
  EXPECT_EQ(files->files[0].size, 1);

  // Each refusal says what the entry is and what to do; the walk goes on past them.
  fs::create_directory_symlink(scratch / "in", scratch / "in/loop");
  fs::create_symlink(scratch / "in/gone.txt", scratch / "in/dangling");
  auto refused = WalkFolder(scratch / "in");
  ASSERT_TRUE(refused) << refused.error().message;
  EXPECT_EQ(Names(refused->files), (std::vector<std::string>{"link.txt", "real.txt"}));
  ASSERT_EQ(refused->refused.size(), 2u);
  EXPECT_NE(refused->refused[0].message.find("dangling: a symbolic link to"), std::string::npos)
      << refused->refused[0].message;
  EXPECT_NE(refused->refused[0].message.find("does not exist (a dangling link)"), std::string::npos);
  EXPECT_EQ(refused->refused[1].kind, ErrorKind::Unsafe);
  EXPECT_NE(refused->refused[1].message.find("loop: a symbolic link to a folder cannot be packed"), std::string::npos)
      << refused->refused[1].message;
}

// A folder the walk listed that a link to a folder outside replaced before its files are read:
// the file is opened again from the walked folder's descriptor, never through the link.
TEST(DirWalk, AFolderReplacedByALinkAfterTheWalkIsNeverReadThrough) {
  testing::ScratchFolder scratch;
  testing::WriteWholeFile(scratch / "in/sub/a.txt", {'i'});
  testing::WriteWholeFile(scratch / "outside/a.txt", {'o'});
  auto listing = WalkFolder(scratch / "in");
  ASSERT_TRUE(listing) << listing.error().message;
  ASSERT_EQ(Names(listing->files), (std::vector<std::string>{"sub\\a.txt"}));
  auto before = OpenSourceFile(listing->files[0]);
  ASSERT_TRUE(before) << before.error().message;
  EXPECT_EQ((*before)->Size(), 1);

  fs::rename(scratch / "in/sub", scratch / "moved");
  fs::create_directory_symlink(scratch / "outside", scratch / "in/sub");
  auto after = OpenSourceFile(listing->files[0]);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().kind, ErrorKind::Unsafe);
  EXPECT_NE(after.error().message.find("sub: is no folder any more"), std::string::npos) << after.error().message;

  // A file exchanged for a FIFO is refused by what the opened descriptor is, without waiting.
  fs::remove(scratch / "in/sub");
  fs::rename(scratch / "moved", scratch / "in/sub");
  fs::remove(scratch / "in/sub/a.txt");
  ASSERT_EQ(::mkfifo((scratch / "in/sub/a.txt").c_str(), 0644), 0);
  auto fifo = OpenSourceFile(listing->files[0]);
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().kind, ErrorKind::Unsafe);
}
#endif

}  // namespace
}  // namespace szybki
