// The Win32 backend where replacing a file can fail, under Wine: a read-only file and a file that
// another handle holds open without sharing. Writing over either through the temporary file is an
// error naming the file; the file keeps its contents and the temporary file is gone.
#include <windows.h>
#undef CreateOutputFile

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

class Win32ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = folder + "\\a.txt";
    std::ofstream(target, std::ios::binary) << "old";
  }
  // A read-only file would outlive the scratch folder.
  void TearDown() override { SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL); }

  Status WriteNew() {
    return WriteFileAtomically(NativeFileSystem(), target, [](OutputStream& out) { return out.Write("new", 3); });
  }
  std::string Contents() {
    std::ifstream in(target, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void ExpectRefusedAndKept(const Status& status) {
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().kind, ErrorKind::Io);
    EXPECT_TRUE(status.error().message.starts_with(target + ": ")) << status.error().message;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"a.txt"}) << "no temporary file is left";
  }

  testing::ScratchFolder scratch;
  std::string folder = scratch.path().string();
  std::string target;
};

TEST_F(Win32ReplaceTest, AFileIsReplacedWhole) {
  ASSERT_TRUE(WriteNew().has_value());
  EXPECT_EQ(Contents(), "new");
}

TEST_F(Win32ReplaceTest, AReadOnlyFileIsAnErrorNamingItAndStaysAsItWas) {
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRefusedAndKept(WriteNew());
  EXPECT_EQ(Contents(), "old");
}

TEST_F(Win32ReplaceTest, AFileHeldOpenWithoutSharingIsAnErrorNamingItAndStaysAsItWas) {
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectRefusedAndKept(WriteNew());
  CloseHandle(held);
  EXPECT_EQ(Contents(), "old");
}

}  // namespace
}  // namespace szybki
