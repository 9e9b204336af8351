// The shared path rules on every build: a network path's server and share, and a path's folder.
#include "platform/path.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

TEST(Path, UncRootEndsAfterServerAndShare) {
  struct Case {
    const char* path;
    std::optional<UncRoot> expected;
  };
  const Case cases[] = {
      // clang-format off
      {"\\\\srv\\pub\\dir", UncRoot{5, 9}},
      {"//srv/pub", UncRoot{5, 9}},    // either slash
      {"\\\\srv\\", UncRoot{5, 6}},      // no share: it ends with the path
      {"\\\\srv", UncRoot{5, 5}},
      {"\\\\\\pub\\", UncRoot{2, 6}},  // an empty server name is the caller's to refuse
      {"\\srv\\pub", std::nullopt},
      {"C:\\srv", std::nullopt},
      {"", std::nullopt},
      // clang-format on
  };
  for (const Case& c : cases) {
    const std::optional<UncRoot> got = ParseUncRoot(c.path);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.path;
    if (!got) continue;
    EXPECT_EQ(got->serverEnd, c.expected->serverEnd) << c.path;
    EXPECT_EQ(got->shareEnd, c.expected->shareEnd) << c.path;
  }
}

TEST(Path, FolderOfCutsAfterTheLastFolderEnd) {
  const std::pair<const char*, const char*> windows[] = {
      {"D:\\Apps\\Tool\\run.exe", "D:\\Apps\\Tool\\"},
      {"D:/Apps/run.exe", "D:/Apps/"},
      {"C:run.exe", "C:"},
      {"run.exe", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : windows) EXPECT_EQ(FolderOf(path, WindowsFolderEnds), folder) << path;
#ifndef _WIN32
  EXPECT_EQ(FolderOf("/home/a\\b/setup.exe"), "/home/a\\b/");  // a backslash is a letter here
  EXPECT_EQ(FolderOf("C:run"), "");
#endif
}

}  // namespace
}  // namespace szybki
