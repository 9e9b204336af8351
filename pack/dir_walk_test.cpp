#include "pack/dir_walk.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<SourceFile>& files) {
  std::vector<std::string> names;
  for (const SourceFile& f : files) names.push_back(f.name);
  return names;
}

// Byte order (capitals first), a folder's files at its place ("a" before "a.txt"), empty folders give nothing.
TEST(DirWalk, ListsFilesInByteOrder) {
  testing::ScratchFolder scratch;
  for (const char* name : {"b", "a/z", "a/b", "Q", "a.txt", "c/d/e"})
    testing::WriteWholeFile(scratch / name, std::vector<uint8_t>(std::string_view(name).size(), 'x'));
  fs::create_directories(scratch / "Z/empty");
  auto files = WalkFolder(scratch.path());
  ASSERT_TRUE(files) << files.error().message;
  ASSERT_EQ(Names(*files), (std::vector<std::string>{"Q", "a\\b", "a\\z", "a.txt", "b", "c\\d\\e"}));
  EXPECT_EQ((*files)[5].size, 5);
  EXPECT_EQ(testing::ReadWholeFile((*files)[1].path), std::vector<uint8_t>(3, 'x'));
}

TEST(DirWalk, RefusesWhatIsNotAFolder) {
  testing::ScratchFolder scratch;
  testing::WriteWholeFile(scratch / "file", {'x'});
  EXPECT_FALSE(WalkFolder(scratch / "file"));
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
  EXPECT_EQ(Names(*files), (std::vector<std::string>{"link.txt", "real.txt"}));
  EXPECT_EQ((*files)[0].size, 1);

  fs::create_directory_symlink(scratch / "in", scratch / "in/loop");
  auto looped = WalkFolder(scratch / "in");
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind, ErrorKind::Unsafe);
  EXPECT_NE(looped.error().message.find("loop"), std::string::npos) << looped.error().message;
}
#endif

}  // namespace
}  // namespace szybki
