// The installer names the packager's program: `szybki pack` with the program's texts writes them
// into the installer's version resource, read back here as Explorer reads them
// (GetFileVersionInfoW, VerQueryValueW); without them the stub's own resource stays.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/installer_builder.h"
#include "tests/e2e/installer_session.h"
#include "tests/e2e/shell_state.h"

namespace szybki::e2e {
namespace {

// Ends in a backslash, so the tests append file names to it directly. Each test clears this folder
// before it starts as well as at its end, because a failed ASSERT returns before the last
// RemoveTree.
constexpr const char* Work = "C:\\Szybki E2E\\Identity\\";

// Packs the payload folder into `installer` and hands back what RunAndWait returns, which the
// tests require to be 0. `options` is appended to the command line as it stands, so callers quote
// their own values.
DWORD Pack(const std::wstring& installer, const std::wstring& options) {
  std::wstring command = L"\"" + Ansi(WinePath(SZYBKI_E2E_CLI)) + L"\" pack \"" + Ansi(WinePath(SZYBKI_E2E_PAYLOAD)) +
                         L"\" -o \"" + installer + L"\" --quiet " + options;
  return RunAndWait(command);
}

// The string `name` of the version resource's table `table`; "<none>" when it has none.
std::wstring VersionString(const std::vector<BYTE>& info, const std::wstring& table, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\" + table + L"\\" + name;
  // VerQueryValueW sets `value` to a place inside `info` and copies nothing; building the returned
  // wstring makes the copy that may outlive the block.
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || value == nullptr) return L"<none>";
  return static_cast<const wchar_t*>(value);
}

// The file's whole version block, or an empty vector when it has none or reading fails. Callers
// assert that it is not empty before they query it.
std::vector<BYTE> VersionInfo(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, info.data())) info.clear();
  return info;
}

TEST(Identity, TheVersionResourceNamesTheProgram) {
  RemoveTree(Work);
  // CreateDirectoryA makes one level at a time, so the parent comes first; its failure when the
  // folder already exists doesn't matter.
  CreateDirectoryA("C:\\Szybki E2E", nullptr);
  CreateDirectoryA(Work, nullptr);
  const std::wstring named = Ansi(Work) + L"named.exe", plain = Ansi(Work) + L"plain.exe";
  ASSERT_EQ(Pack(named, Utf8("--title \"Zażółć Gęślą\" --version \"2.5.1 beta\" --publisher \"Wydawca Łódź\" "
                             "--copyright \"© 2027 Wydawca Łódź\" --exe KESTRIX.EXE")),
            DWORD{0});
  ASSERT_EQ(Pack(plain, L""), DWORD{0});

  const std::vector<BYTE> info = VersionInfo(named);
  ASSERT_FALSE(info.empty());
  struct Expected {
    const wchar_t* name;
    std::wstring value;
  };
  // The table name is language then code page in hex: 0415 and 04B0. The Translation value checked
  // below must name the same pair, since readers use it to find the table.
  for (const Expected& e :
       {Expected{L"ProductName", Utf8("Zażółć Gęślą")}, Expected{L"FileDescription", Utf8("Instalator Zażółć Gęślą")},
        Expected{L"ProductVersion", L"2.5.1 beta"}, Expected{L"FileVersion", L"2.5.1 beta"},
        Expected{L"CompanyName", Utf8("Wydawca Łódź")}, Expected{L"LegalCopyright", Utf8("© 2027 Wydawca Łódź")}}) {
    EXPECT_TRUE(VersionString(info, L"041504B0", e.name) == e.value) << std::wstring(e.name).size();
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD holds two 16-bit parts, the higher first: "2.5.1 beta" gives 2 and 5 here, then 1
  // and 0 below. The word "beta" survives only in the strings.
  EXPECT_EQ(fixed->dwProductVersionMS, DWORD{0x00020005});
  EXPECT_EQ(fixed->dwProductVersionLS, DWORD{0x00010000});
  DWORD* translation = nullptr;
  ASSERT_TRUE(
      VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  // The language is stored as the first 16-bit word and the code page as the second, so read as
  // one little-endian DWORD they appear swapped against the table name 041504B0.
  EXPECT_EQ(*translation, DWORD{0x04B00415});

  // Without the program's texts the stub's own resource, byte for byte the stub's.
  const std::vector<BYTE> builder = VersionInfo(plain);
  ASSERT_FALSE(builder.empty());
  EXPECT_TRUE(VersionString(builder, L"041504E2", L"ProductName") == L"Szybki Instalator");
  const std::vector<uint8_t> stub = ReadWholeFile(WinePath(SZYBKI_E2E_STUB));
  const std::vector<uint8_t> installer = ReadWholeFile(std::string(Work) + "plain.exe");
  // Also keeps the comparisons below inside `installer`, as they run over the stub's length.
  ASSERT_GT(installer.size(), stub.size());
  // All but the PE checksum, which is the whole installer's.
  const size_t checksum = *reinterpret_cast<const uint32_t*>(stub.data() + 0x3C) + 24 + 64;
  // The DWORD at 0x3C gives the PE header's offset; 4 bytes of signature and 20 of file header
  // follow, and the checksum lies 64 bytes into the optional header. With the PE header at 128 it
  // is at 216, and the second comparison resumes at 220.
  EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + static_cast<ptrdiff_t>(checksum), installer.begin()));
  EXPECT_TRUE(std::equal(stub.begin() + static_cast<ptrdiff_t>(checksum + 4), stub.end(),
                         installer.begin() + static_cast<ptrdiff_t>(checksum + 4)));
  RemoveTree(Work);
}

// The uninstaller the installer carries names the program too, and still tells it is ours.
TEST(Identity, TheUninstallersVersionResourceNamesTheProgram) {
  RemoveTree(Work);
  CreateDirectoryA("C:\\Szybki E2E", nullptr);
  CreateDirectoryA(Work, nullptr);
  const std::wstring installer = Ansi(Work) + L"setup.exe", uninstaller = Ansi(Work) + L"Odinstaluj.exe";
  ASSERT_EQ(Pack(installer, Utf8("--uninstaller --title \"Zażółć Gęślą\" --version \"2.5.1 beta\" --publisher "
                                 "\"Wydawca Łódź\" --exe KESTRIX.EXE --export-uninstaller \"") +
                                uninstaller + L"\""),
            DWORD{0});
  const std::vector<BYTE> info = VersionInfo(uninstaller);
  ASSERT_FALSE(info.empty());
  struct Expected {
    const wchar_t* name;
    std::wstring value;
  };
  for (const Expected& e :
       {Expected{L"ProductName", Utf8("Zażółć Gęślą")},
        Expected{L"FileDescription", Utf8("Dezinstalator Zażółć Gęślą")}, Expected{L"ProductVersion", L"2.5.1 beta"},
        Expected{L"FileVersion", L"2.5.1 beta"}, Expected{L"CompanyName", Utf8("Wydawca Łódź")},
        Expected{L"LegalCopyright", Utf8("Wydawca Łódź")}, Expected{L"InternalName", L"szybki-uninstaller"},
        Expected{L"OriginalFilename", L"Odinstaluj.exe"}}) {
    EXPECT_TRUE(VersionString(info, L"041504B0", e.name) == e.value) << std::wstring(e.name).size();
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD{0x00020005});
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD{0x00010000});
  // The installer carries that uninstaller at its end.
  const std::vector<uint8_t> carried = ReadWholeFile(std::string(Work) + "Odinstaluj.exe");
  const std::vector<uint8_t> setup = ReadWholeFile(std::string(Work) + "setup.exe");
  ASSERT_GT(setup.size(), carried.size());
  // Compared from the end backwards by the uninstaller's size, so even one byte appended after it
  // would fail the test.
  EXPECT_TRUE(std::equal(carried.begin(), carried.end(), setup.end() - static_cast<ptrdiff_t>(carried.size())));
  RemoveTree(Work);
}

// The icon's 16-pixel image alone, as an .ico of its own: an icon that is not the stub's.
std::vector<uint8_t> SmallIconOf(const std::vector<uint8_t>& ico, std::vector<uint8_t>& image) {
  const uint16_t count = static_cast<uint16_t>(ico[4] | ico[5] << 8);
  for (uint16_t i = 0; i < count; ++i) {
    // An .ico is a 6-byte header, then 16-byte entries whose first byte is the width. The first
    // entry 16 pixels wide is taken; with none, the result is empty and `image` stays untouched.
    const uint8_t* e = ico.data() + 6 + 16 * i;
    if (e[0] != 16) continue;
    const uint32_t size = *reinterpret_cast<const uint32_t*>(e + 8),
                   offset = *reinterpret_cast<const uint32_t*>(e + 12);
    image.assign(ico.begin() + offset, ico.begin() + offset + size);
    std::vector<uint8_t> one = {0, 0, 1, 0, 1, 0};
    // The entry's first 12 bytes run through the image size; its last 4, the offset in the old
    // file, are replaced by 22, which is 6 + 16.
    one.insert(one.end(), e, e + 12);
    one.insert(one.end(), {22, 0, 0, 0});  // the image right after this one entry
    one.insert(one.end(), image.begin(), image.end());
    return one;
  }
  return {};
}

// The bytes of resource `id` of `type` in a program, read as Windows reads them.
std::vector<uint8_t> ResourceOf(const std::wstring& file, const wchar_t* type, int id) {
  // Mapped as data, the program's code doesn't run and its imports aren't resolved.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return {};
  std::vector<uint8_t> bytes;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type)) {
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    // Copied before FreeLibrary, because `data` points into the mapped module.
    if (data) bytes.assign(data, data + SizeofResource(module, found));
  }
  FreeLibrary(module);
  return bytes;
}

TEST(Identity, TheIconIsTheProgramsOnTheInstallerAndItsUninstaller) {
  RemoveTree(Work);
  CreateDirectoryA("C:\\Szybki E2E", nullptr);
  CreateDirectoryA(Work, nullptr);
  std::vector<uint8_t> image;
  const std::vector<uint8_t> icon = SmallIconOf(ReadWholeFile(WinePath(SZYBKI_E2E_ICON)), image);
  ASSERT_FALSE(icon.empty());
  WriteWholeFile(std::string(Work) + "gra.ico", icon);
  const std::wstring installer = Ansi(Work) + L"setup.exe", uninstaller = Ansi(Work) + L"Odinstaluj.exe";
  ASSERT_EQ(Pack(installer,
                 L"--uninstaller --icon \"" + Ansi(Work) + L"gra.ico\" --export-uninstaller \"" + uninstaller + L"\""),
            DWORD{0});
  for (const std::wstring& program : {installer, uninstaller}) {
    // Type 3 is a single icon image and type 14 the group that lists the images.
    EXPECT_TRUE(ResourceOf(program, MAKEINTRESOURCEW(3), 1) == image);
    const std::vector<uint8_t> group = ResourceOf(program, MAKEINTRESOURCEW(14), 1);
    // A group entry is 14 bytes against the .ico's 16, as a 2-byte resource id replaces the 4-byte
    // file offset. The first 6 + 12 = 18 bytes are therefore alike in both, and the id is left out
    // of the comparison.
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_TRUE(std::equal(group.begin(), group.begin() + 18, icon.begin()));  // its directory entry
    // Index -1 with no arrays asks for the number of icons: exactly one means that no icon of the
    // stub remains beside the new one.
    EXPECT_EQ(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON small = nullptr;
    EXPECT_EQ(ExtractIconExW(program.c_str(), 0, nullptr, &small, 1), 1u);
    EXPECT_NE(small, nullptr);
    // The extracted icon belongs to the caller.
    if (small) DestroyIcon(small);
  }
  RemoveTree(Work);
}

}  // namespace
}  // namespace szybki::e2e
