// The shell's link object under Wine: a link saved through our seam reads back through
// IPersistFile::Load with the path, working folder and arguments we set; a COM failure is a
// readable error; file names are converted with the ANSI code page of the moment.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/com_init.h"
#include "platform/shell_link.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

struct LinkContents {
  std::string path, workingFolder, arguments;
};

// Reads a saved link with a fresh object of the shell's own.
LinkContents ReadLink(const std::u16string& fileName) {
  LinkContents contents;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link)))) {
    return contents;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(reinterpret_cast<const wchar_t*>(fileName.c_str()), STGM_READ))) {
      char text[MAX_PATH] = {};
      link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
      contents.path = text;
      link->GetWorkingDirectory(text, MAX_PATH);
      contents.workingFolder = text;
      link->GetArguments(text, MAX_PATH);
      contents.arguments = text;
    }
    file->Release();
  }
  link->Release();
  return contents;
}

// Wine maps file names to the Unix locale's charset; without a UTF-8 locale it refuses letters
// beyond ASCII, whatever the link object does.
bool CanCreate(const std::u16string& name) {
  const wchar_t* path = reinterpret_cast<const wchar_t*>(name.c_str());
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(path);
  return true;
}

class ShellLinkWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCom();
    target = folder + "KESTRIX.EXE";
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  void TearDown() override { UninitializeCom(); }
  void Save(const std::string& name, const std::string& arguments) {
    Result<std::unique_ptr<ShellLink>> link = NativeShellLinkFactory().Create();
    ASSERT_TRUE(link) << link.error().message;
    (*link)->SetArguments(arguments);
    (*link)->SetPath(target);
    (*link)->SetWorkingDirectory(folder);
    saved.push_back(NativeToUtf16(folder + name));
    (*link)->Save(saved.back(), false);
  }
  testing::ScratchFolder scratch;
  std::string folder = scratch.path().string() + "\\";
  std::string target;
  std::vector<std::u16string> saved;
};

TEST_F(ShellLinkWin32Test, SavedLinkReadsBack) {
  for (const char* arguments : {"", "/quiet --now"}) {
    SCOPED_TRACE(arguments);
    Save("Vantorel.pif", arguments);
    const LinkContents contents = ReadLink(saved.back());
    EXPECT_EQ(contents.path, target);
    EXPECT_EQ(contents.workingFolder, folder);
    EXPECT_EQ(contents.arguments, arguments);
  }
}

// Link names are UTF-8, whatever the machine's code page: "ą" is the same letter on a Central
// European and on a Western machine, and the link is saved under it.
TEST_F(ShellLinkWin32Test, NamesAreUtf8OnEveryCodePage) {
  const std::u16string expected = u"Vantorel\u0105.pif";
  EXPECT_EQ(NativeToUtf16("Vantorel\xC4\x85.pif"), expected);
  const std::u16string wide = NativeToUtf16(folder) + expected;
  ASSERT_TRUE(CanCreate(wide))
      << "this Wine cannot store non-ASCII file names (is LANG's locale installed? scripts/bootstrap makes it)";
  Save("Vantorel\xC4\x85.pif", "");
  EXPECT_NE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())), INVALID_FILE_ATTRIBUTES);
}

DWORD WINAPI CreateLinkWithoutCom(void* message) {
  Result<std::unique_ptr<ShellLink>> link = NativeShellLinkFactory().Create();
  if (!link) *static_cast<std::string*>(message) = link.error().message;
  return 0;
}

// A thread without COM cannot make the object: the error carries the HRESULT and the system's text.
TEST_F(ShellLinkWin32Test, ComFailureIsAReadableError) {
  std::string message;
  HANDLE thread = CreateThread(nullptr, 0, CreateLinkWithoutCom, &message, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_NE(message.find("cannot create the shell link object (HRESULT 0x800401F0: "), std::string::npos) << message;
  EXPECT_GT(message.size(), message.find(": ") + 8) << message;
}

}  // namespace
}  // namespace szybki
