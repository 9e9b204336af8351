// The Win32 backend where replacing a file can fail, under Wine: a read-only file and a file that
// another handle holds open without sharing. Writing over either through the temporary file is an
// error naming the file; the file keeps its contents and the temporary file is gone. And the time a
// file written carries.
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
  const Status written = WriteNew();
  ExpectRefusedAndKept(written);
  EXPECT_EQ(written.error().reason, ErrorReason::ReadOnly);
  EXPECT_EQ(written.error().path, target);
  EXPECT_EQ(Contents(), "old");
}

TEST_F(Win32ReplaceTest, AFileHeldOpenWithoutSharingIsAnErrorNamingItAndStaysAsItWas) {
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Status written = WriteNew();
  ExpectRefusedAndKept(written);
  EXPECT_EQ(written.error().reason, ErrorReason::InUse);
  EXPECT_EQ(written.error().path, target);
  CloseHandle(held);
  EXPECT_EQ(Contents(), "old");
}

// A file written carries the time it was written (the installer sets no other): its last-write
// time falls within the write, give or take the file system's coarser clock.
TEST_F(Win32ReplaceTest, AFileWrittenCarriesTheTimeItWasWritten) {
  auto now = [] {
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  };
  constexpr uint64_t Slack = 1000000;  // 100 ms in 100-ns units
  const uint64_t before = now();
  ASSERT_TRUE(WriteNew().has_value());
  const uint64_t after = now();
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data));
  const uint64_t written =
      static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  EXPECT_GE(written + Slack, before);
  EXPECT_LE(written, after + Slack);
}

// A drive letter that names no drive is said to be one, not a missing folder.
TEST(Win32FileErrorTest, AMissingDriveIsNamedSo) {
  char letter = 'Z';
  while (letter > 'D' && (GetLogicalDrives() & (1u << (letter - 'A'))) != 0) --letter;
  const std::string path = std::string(1, letter) + ":\\KESTRIX\\a.txt";
  auto created = NativeFileSystem().CreateOutputFile(path);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().reason, ErrorReason::NoSuchDrive) << created.error().message;
  EXPECT_EQ(created.error().path, path);
}

// Paths are UTF-8 and reach the file system through the W functions: names outside
// the machine's ANSI code page (Japanese is outside every one) are created, read, renamed and
// removed under their own letters.
TEST(Win32Utf8Paths, NamesOutsideTheAnsiCodePageWorkThroughTheWFunctions) {
  testing::ScratchFolder scratch;
  const std::wstring wideFolder = scratch.path().wstring() + L"\\utf8-\u0141\u00F3d\u017A";
  const std::wstring wideFile = wideFolder + L"\\za\u017C\u00F3\u0142\u0107 \u65E5\u672C.txt";
  auto utf8 = [](const std::wstring& wide) {
    std::string out(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.pop_back();
    return out;
  };
  FileSystem& fs = NativeFileSystem();
  ASSERT_TRUE(fs.CreateFolder(utf8(wideFolder)));
  EXPECT_TRUE(fs.FolderExists(utf8(wideFolder)));
  ASSERT_TRUE(
      WriteFileAtomically(fs, utf8(wideFile), [](OutputStream& out) { return out.Write("abc", 3); }).has_value());
  EXPECT_NE(GetFileAttributesW(wideFile.c_str()), INVALID_FILE_ATTRIBUTES);
  auto file = fs.OpenRead(utf8(wideFile));
  ASSERT_TRUE(file.has_value()) << file.error().message;
  EXPECT_EQ((*file)->Size(), 3);
  file->reset();
  ASSERT_TRUE(fs.Rename(utf8(wideFile), utf8(wideFile + L".b")).has_value());
  EXPECT_TRUE(fs.Remove(utf8(wideFile + L".b")).has_value());
  EXPECT_EQ(GetFileAttributesW((wideFile + L".b").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(RemoveDirectoryW(wideFolder.c_str()));
}

}  // namespace
}  // namespace szybki
