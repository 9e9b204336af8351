// The drive rules, on the paths the dialog meets: local, network, and texts naming no drive.
#include "install/install_paths.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

struct DriveCase {
  const char* path;
  const char* drivePart;
  const char* root;
};

TEST(InstallPaths, DriveOfEveryKindOfPath) {
  const DriveCase cases[] = {
      {"C:\\Program Files\\KESTRIX\\", "C:", "C:\\"},
      {"q:\\", "q:", "q:\\"},
      {"\\\\srv\\pub\\dir\\", "\\\\srv\\pub", "\\\\srv\\pub\\"},
      {"\\\\srv\\pub", "\\\\srv\\pub", "\\\\srv\\pub\\"},
      {"\\\\srv\\", "\\\\srv\\", "\\\\srv\\"},
      {"KESTRIX\\", "", ""},
      {"\\", "", ""},
      {"", "", ""},
  };
  for (const DriveCase& c : cases) {
    EXPECT_EQ(DrivePartOf(c.path), c.drivePart) << c.path;
    EXPECT_EQ(DriveRootOf(c.path), c.root) << c.path;
  }
}

}  // namespace
}  // namespace szybki
