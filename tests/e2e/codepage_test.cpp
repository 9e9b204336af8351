// An installer of one code page on a machine of another: a Polish (1250) installer on a Western
// or Cyrillic machine, a Cyrillic (1251) one on a Central European or Western one. Installed
// silently and through the dialog, into folders whose letters the machine's ANSI code page lacks,
// then uninstalled; every file, folder, link, registry value, log line and box text is read back
// through the W functions and must be exact, and the uninstall leaves nothing.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/dialog/control_ids.h"
#include "tests/e2e/installer_builder.h"
#include "tests/e2e/installer_session.h"
#include "tests/e2e/shell_state.h"

namespace szybki::e2e {
namespace {

using app::Button1Id;
using app::Edit1Id;
using app::Label1Id;

const std::wstring Root = L"C:\\Szybki E2E\\";
const std::wstring UninstallParent = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Packaged {
  const char* name;
  UINT codePage;
  const char* title;
  const char* folder;
  const char* exe;                 // as given to --exe, and the packed file's own spelling
  std::vector<const char*> files;  // relative, "\" between folders
  const char* publisher;
  const char* target;  // below Root: the letters of the installer's code page
  const char* log;     // below Root
};

const Packaged Table[] = {
    {"Polish",
     1250,
     "Zażółć Gęślą",
     "Gęśla",
     "bin\\Gra.exe",
     {"bin\\Gra.exe", "dane\\zażółć.txt"},
     "Łukasz & Syn",
     "Cel ąę",
     "dziennik łź.log"},
    {"Cyrillic",
     1251,
     "Привет мир",
     "Программа",
     "bin\\Игра.exe",
     {"bin\\Игра.exe", "данные\\файл.txt"},
     "Издатель",
     "Цель",
     "журнал.log"},
};

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::string Narrow(const std::wstring& wide) {
  std::string utf8(wide.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return utf8;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Contents(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

void WriteFileW(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

void RemoveTreeW(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTreeW(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

std::wstring ShellFolderW(const wchar_t* name) {
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name,
               RRF_RT_REG_SZ, nullptr, data, &size);
  std::wstring folder = data;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring ProgramFilesW() {
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir", RRF_RT_REG_SZ,
               nullptr, data, &size);
  return data;
}

// The registry value through RegQueryValueExW; "<none>" when absent.
std::wstring EntryValue(const std::wstring& key, const wchar_t* name) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) == ERROR_SUCCESS) return data;
  }
  return L"<none>";
}

bool KeyExists(const std::wstring& key) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
      RegCloseKey(opened);
      return true;
    }
  }
  return false;
}

void DeleteKeyEverywhere(const std::wstring& key) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyW(root, key.c_str());
}

// The link's target through IShellLinkW, as the shell starts it: from the link's item list, which
// holds the names in UTF-16. (Wine keeps the plain path beside it only in the ANSI code page, so
// GetPath answers "?" for a letter the machine's code page lacks.) "" when the file is not a
// readable link.
std::wstring LinkTarget(const std::wstring& linkPath) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return L"";
  std::wstring target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = {};
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)) && SUCCEEDED(link->GetIDList(&items)) && items) {
      if (SHGetPathFromIDListW(items, path)) target = path;
      CoTaskMemFree(items);
    }
    file->Release();
  }
  link->Release();
  return target;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

class CrossedRun {
 public:
  explicit CrossedRun(const Packaged& p)
      : p_(p),
        title_(Utf8(p.title)),
        key_(UninstallParent + title_),
        source_(Root + Utf8(p.name) + L" źródło"),
        installer_(std::string("C:\\Szybki E2E\\") + p.name + "-crossed.exe"),
        links_{ShellFolderW(L"Programs") + title_ + L".lnk", ShellFolderW(L"Desktop") + title_ + L".lnk"} {}

  void Pack() {
    RemoveTreeW(source_);
    CreateDirectoryW(source_.c_str(), nullptr);
    for (const char* name : p_.files) {
      const std::wstring path = source_ + L"\\" + Utf8(name);
      CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
      WriteFileW(path, std::string("bytes of ") + name);
    }
    const std::wstring command = Quoted(Ansi(WinePath(SZYBKI_E2E_CLI))) + L" pack " + Quoted(source_) + L" -o " +
                                 Quoted(Ansi(installer_)) + L" --quiet --codepage " + std::to_wstring(p_.codePage) +
                                 L" --title " + Quoted(title_) + L" --folder " + Quoted(Utf8(p_.folder)) + L" --exe " +
                                 Quoted(Utf8(p_.exe)) + L" --links lnk --uninstaller --version 1.0 --publisher " +
                                 Quoted(Utf8(p_.publisher));
    ASSERT_EQ(RunAndWait(command), 0u) << "szybki pack";
  }

  // Every file in its own letters, the two links to the exe, the registry entry's values.
  void ExpectInstalledIn(const std::wstring& target) {
    for (const char* name : p_.files) {
      EXPECT_EQ(Contents(target + L"\\" + Utf8(name)), std::string("bytes of ") + name) << name;
    }
    for (const std::wstring& link : links_) {
      EXPECT_EQ(LinkTarget(link), target + L"\\" + Utf8(p_.exe)) << Narrow(link);
    }
    EXPECT_EQ(EntryValue(key_, L"DisplayName"), title_);
    EXPECT_EQ(EntryValue(key_, L"Publisher"), Utf8(p_.publisher));
    EXPECT_EQ(EntryValue(key_, L"DisplayVersion"), L"1.0");
    EXPECT_EQ(EntryValue(key_, L"InstallLocation"), target);
    EXPECT_EQ(EntryValue(key_, L"DisplayIcon"), target + L"\\" + Utf8(p_.exe));
    EXPECT_EQ(EntryValue(key_, L"UninstallString"), Quoted(target + L"\\Odinstaluj.exe"));
  }

  // Until the uninstaller's second run has removed Odinstaluj.exe and the folder, at most 20 s.
  void ExpectNothingLeftOf(const std::wstring& target) {
    for (int i = 0; i < 400 && Exists(target); ++i) Sleep(50);
    EXPECT_FALSE(Exists(target)) << Narrow(target);
    for (const std::wstring& link : links_) EXPECT_FALSE(Exists(link)) << Narrow(link);
    EXPECT_FALSE(KeyExists(key_));
  }

  void Silent() {
    const std::wstring target = Root + Utf8(p_.target);
    const std::wstring log = Root + Utf8(p_.log);
    ASSERT_EQ(RunAndWait(Quoted(Ansi(installer_)) + L" /S " + Quoted(L"/LOG=" + log) + L" /D=" + target), 0u);
    ExpectInstalledIn(target);
    // One line per file and per link, in UTF-8, then the exit code.
    std::set<std::string> expected;
    for (const char* name : p_.files) expected.insert("plik: " + Narrow(target) + "\\" + name);
    for (const std::wstring& link : links_) expected.insert("skrót: " + Narrow(link));
    std::vector<std::string> lines = Lines(Contents(log));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "kod wyjścia: 0");
    lines.pop_back();
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
    EXPECT_EQ(lines.size(), expected.size());
    DeleteFileW(log.c_str());

    EXPECT_EQ(RunAndWait(Quoted(target + L"\\Odinstaluj.exe") + L" /S"), 0u);
    ExpectNothingLeftOf(target);
  }

  void Dialog() {
    const std::wstring target = Root + Utf8(p_.target) + L" 2";
    {
      InstallerSession session(installer_);
      ASSERT_TRUE(session.Started());
      const std::wstring caption = L"Szybki Instalator " + title_;
      ASSERT_NE(session.WaitForDialog(20000, caption.c_str()), nullptr) << "no dialog captioned with the title";
      EXPECT_EQ(session.Text(Label1Id), Utf8("Wybierz katalog w którym zainstalować ") + title_ + L" :");
      EXPECT_EQ(session.Text(Edit1Id), ProgramFilesW() + L"\\" + Utf8(p_.folder) + L"\\");
      session.SetText(Edit1Id, target + L"\\");
      session.Press(Button1Id);
      const std::optional<MessageBoxSeen> box = session.WaitForBox(30000);
      ASSERT_TRUE(box.has_value()) << "no box";
      EXPECT_EQ(box->caption, Utf8("Zainstalowałem!"));
      EXPECT_EQ(box->text, Utf8("Program zainstalowałem pomyślnie"));
      session.Answer(*box, IDOK);
      EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(0));
    }
    ExpectInstalledIn(target);

    InstallerSession uninstall(target + L"\\Odinstaluj.exe", L"");
    ASSERT_TRUE(uninstall.Started());
    const std::optional<MessageBoxSeen> question = uninstall.WaitForBox();
    ASSERT_TRUE(question.has_value()) << "no question";
    EXPECT_EQ(question->text,
              Utf8("Czy na pewno chcesz usunąć program ") + title_ + Utf8(" i wszystkie jego składniki?"));
    EXPECT_EQ(question->caption, L"Odinstalowywanie");
    uninstall.Answer(*question, IDYES);
    for (int i = 0; i < 200 && IsWindow(question->window); ++i) Sleep(50);
    const std::optional<MessageBoxSeen> done = uninstall.WaitForBox(30000);
    ASSERT_TRUE(done.has_value()) << "no final box";
    EXPECT_EQ(done->caption, Utf8("Odinstalowałem!"));
    EXPECT_EQ(done->text, L"Program " + title_ + Utf8(" został usunięty z komputera."));
    uninstall.Answer(*done, IDOK);
    EXPECT_EQ(uninstall.WaitForExit(), std::optional<DWORD>(0));
    ExpectNothingLeftOf(target);
  }

  void CleanUp() {
    RemoveTreeW(source_);
    DeleteFileA(installer_.c_str());
  }

 private:
  const Packaged& p_;
  std::wstring title_, key_, source_;
  std::string installer_;
  std::vector<std::wstring> links_;
};

// Each installer whose code page is not the machine's, silently and through the dialog.
TEST(CrossedCodePages, NamesInstallExactlyAndUninstallToNothing) {
  std::printf("e2e: ANSI code page %u\n", GetACP());
  CoInitialize(nullptr);
  CreateDirectoryW(Root.c_str(), nullptr);
  int crossed = 0;
  for (const Packaged& p : Table) {
    if (p.codePage == GetACP()) continue;
    ++crossed;
    SCOPED_TRACE(p.name);
    CrossedRun run(p);
    DeleteKeyEverywhere(UninstallParent + Utf8(p.title));
    run.Pack();
    if (::testing::Test::HasFatalFailure()) continue;
    run.Silent();
    run.Dialog();
    run.CleanUp();
  }
  EXPECT_GT(crossed, 0);
  CoUninitialize();
}

// An installer of an earlier builder carries no record: its names are read in the machine's ANSI
// code page, as they always were ("zażółć" of Windows-1250 is "za¿ó³æ" on a Western machine).
TEST(CrossedCodePages, WithoutARecordNamesAreReadInTheMachinesCodePage) {
  CreateDirectoryW(Root.c_str(), nullptr);
  const std::string stored = "za\xBF\xF3\xB3\xE6.txt";
  const std::string installer = "C:\\Szybki E2E\\NoRecord.exe";
  WriteWholeFile(installer,
                 BuildInstaller(WinePath(SZYBKI_E2E_STUB), {{stored, {'z'}}, {"KESTRIX.EXE", {'k'}}}, Forgery::None));
  const std::wstring target = Root + L"NoRecord";
  RemoveTreeW(target);
  ASSERT_EQ(RunAndWait(Quoted(Ansi(installer)) + L" /S /NOSTARTMENU /NODESKTOP /D=" + target), 0u);
  EXPECT_EQ(Contents(target + L"\\" + Ansi(stored)), "z") << "ANSI code page " << GetACP();
  if (GetACP() == 1250) {
    EXPECT_TRUE(Exists(target + Utf8("\\zażółć.txt")));
  }
  if (GetACP() == 1252) {
    EXPECT_TRUE(Exists(target + Utf8("\\za¿ó³æ.txt")));
  }
  RemoveTreeW(target);
  DeleteFileA(installer.c_str());
}

}  // namespace
}  // namespace szybki::e2e
