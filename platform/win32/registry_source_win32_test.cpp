// TRegistry over the real registry under Wine: the values Wine has, and a throw-away key under
// HKCU for the cases Wine's own values do not show (REG_EXPAND_SZ, a NUL inside, a missing value).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"

namespace szybki {
namespace {

// Each test puts a TRegistry over NativeRegistrySource, chooses a root and then opens a key, since
// the path is looked up under that root. The fixture writes its values with raw Win32 calls, so
// the reading code is checked against bytes it had no part in making. The last test goes through
// the source for writing and deleting too, and reads the result back through a TRegistry.
const char* const TestKey = "Software\\SzybkiInstalatorTest";

TEST(RegistryWin32, ReadsWhatWineHas) {
  TRegistry registry(NativeRegistrySource());
  registry.SetRootKey(RegistryRoot::LocalMachine);
  ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion"));
  EXPECT_EQ(registry.GetDataType("ProgramFilesDir"), RegSz);
  // The "?" stands for a failed read, which keeps an error apart from a text that is really empty.
  EXPECT_EQ(registry.ReadString("ProgramFilesDir").value_or("?"), "C:\\Program Files");

  registry.SetRootKey(RegistryRoot::CurrentUser);
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
  EXPECT_EQ(registry.GetDataType("Desktop"), RegSz);
  EXPECT_FALSE(registry.ReadString("Desktop").value_or("").empty());
}

class RegistryWin32KeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, TestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length is given because construction from a plain char pointer would stop at the first
    // NUL. Here it is 14 characters and the terminator, 15 bytes; for "Nul" it is 4 + 1 + 4 + 1 =
    // 10.
    Set(key, "Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\X\0", 15));
    Set(key, "Nul", REG_SZ, std::string("C:\\X\0more\0", 10));
    // No bytes at all, not even a terminator: the source's size query gives 0 and it then passes a
    // null buffer.
    Set(key, "Empty", REG_SZ, std::string());
    RegCloseKey(key);
  }
  // RegDeleteKeyA removes a key with its values but refuses one with sub-keys, so tests must not
  // add any below TestKey.
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, TestKey); }
  static void Set(HKEY key, const char* name, DWORD type, const std::string& data) {
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  }
};

TEST_F(RegistryWin32KeyTest, TypesTextsAndMissingValues) {
  TRegistry registry(NativeRegistrySource());
  registry.SetRootKey(RegistryRoot::CurrentUser);
  ASSERT_TRUE(registry.OpenKeyReadOnly(TestKey));
  EXPECT_EQ(registry.GetDataType("Expand"), RegExpandSz);
  // The text comes back unexpanded and without its terminator.
  EXPECT_EQ(registry.ReadString("Expand").value_or("?"), "%SystemRoot%\\X");
  EXPECT_EQ(registry.GetDataType("Nul"), RegSz);
  EXPECT_EQ(registry.ReadString("Nul").value_or("?"), "C:\\X");
  EXPECT_EQ(registry.ReadString("Empty").value_or("?"), "");
  EXPECT_EQ(registry.GetDataType("Missing"), std::nullopt);
  Result<std::string> missing = registry.ReadString("Missing");
  ASSERT_FALSE(missing);
  // The error text starts with the value's name, so the message tells which value failed.
  EXPECT_NE(missing.error().message.find("Missing"), std::string::npos);
}

TEST(RegistryWin32, OpeningAMissingKeyNeverCreatesIt) {
  const char* missing = "Software\\SzybkiInstalatorNoSuchKey";
  TRegistry registry(NativeRegistrySource());
  registry.SetRootKey(RegistryRoot::CurrentUser);
  EXPECT_FALSE(registry.OpenKeyReadOnly(missing));
  HKEY key = nullptr;
  // RegOpenKeyExA cannot create a key, so its failure proves that the attempt above left nothing
  // behind.
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, missing, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// Writing, as the uninstaller's entry is written and removed: a key made with its parents,
// values read back as they were set, and a key with a sub-key left alone.
TEST(RegistryWin32, WritesAndRemovesAKeyButNeverOneWithSubKeys) {
  const std::string parent = "Software\\SzybkiInstalatorWriteTest";
  const std::string key = parent + "\\Vantorel";
  RegistrySource& source = NativeRegistrySource();
  Result<RegistryKey> made = source.CreateKey(RegistryRoot::CurrentUser, key);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_TRUE(SetStringValue(source, *made, "DisplayName", "Vantorel").has_value());
  EXPECT_TRUE(SetDwordValue(source, *made, "NoModify", 1).has_value());
  source.CloseKey(*made);
  {
    // The inner scope ends this accessor, and with it its open key, before the deletions begin.
    TRegistry registry(source);
    registry.SetRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    EXPECT_EQ(registry.ReadString("DisplayName").value_or("?"), "Vantorel");
    EXPECT_EQ(registry.GetDataType("NoModify"), RegDword);
  }
  EXPECT_FALSE(source.DeleteKey(RegistryRoot::CurrentUser, parent).has_value());  // it has a sub-key
  // The sub-key has to go first; only then can the parent be deleted.
  EXPECT_TRUE(source.DeleteKey(RegistryRoot::CurrentUser, key).has_value());
  EXPECT_TRUE(source.DeleteKey(RegistryRoot::CurrentUser, key).has_value());  // gone already: no error
  EXPECT_TRUE(source.DeleteKey(RegistryRoot::CurrentUser, parent).has_value());
  TRegistry registry(source);
  registry.SetRootKey(RegistryRoot::CurrentUser);
  EXPECT_FALSE(registry.OpenKeyReadOnly(parent));
}

}  // namespace
}  // namespace szybki
