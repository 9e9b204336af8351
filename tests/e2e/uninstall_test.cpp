// Install, then uninstall, for real under Wine: an installer made with the uninstaller writes
// Odinstaluj.exe and the program's entry in Windows' list of installed programs; Odinstaluj.exe,
// asked or with /S, leaves the machine as it was before the install (files, folders, links, the
// entry, the temporary folder) apart from the user's own files, which stay, and a file the user
// changed, which stays and is named.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/dialog/control_ids.h"
#include "format/archive_index.h"
#include "format/crc32.h"
#include "format/installer_settings.h"
#include "format/payload_format.h"
#include "format/uninstall_list.h"
#include "pack/entry_sources.h"
#include "pack/installer_builder.h"
#include "platform/file_system.h"
#include "platform/memory_input_file.h"
#include "tests/e2e/installer_builder.h"
#include "tests/e2e/installer_session.h"
#include "tests/e2e/shell_state.h"

namespace szybki::e2e {
namespace {

// Builds an installer with a known version and publisher, drives it and the Odinstaluj.exe it
// writes as real processes, and compares sets of paths taken before and after. Areas gathers the
// work, programs and desktop folders through ListInto, while EntryRoot and EntryText read the
// registry entry. The uninstaller's own exit does not end the removal, so WaitForTheEnd polls
// before the final comparison. The tests share one registry key and one temporary folder, so they
// must run one after another, and each has to finish its uninstall.
constexpr const char* WorkRoot = "C:\\Szybki E2E\\";
const std::string Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";

// Every file and folder below `folder`, as paths; folders end with "\". Wine's menu builder
// answers a link on the Desktop with a ".desktop" file of its own beside it: not ours, not listed.
void ListInto(const std::string& folder, std::set<std::string>& out) {
  WIN32_FIND_DATAA found;
  // The pattern is plain concatenation, so `folder` must already end with a backslash.
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // Without skipping "." and ".." the recursion would walk the same folders again and again.
    if (name == "." || name == ".." || name.ends_with(".desktop")) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.insert(folder + name + "\\");
      ListInto(folder + name + "\\", out);
    } else {
      out.insert(folder + name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

std::string WithBackslash(std::string folder) {
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

std::string TemporaryFolder() {
  // GetTempPathA ends its result with a backslash, so callers append a file name directly.
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

// The uninstaller's copies in the temporary folder.
std::set<std::string> UninstallerCopies() {
  std::set<std::string> copies;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((TemporaryFolder() + "Odinstaluj.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return copies;
  do copies.insert(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return copies;
}

std::optional<HKEY> EntryRoot() {
  // The entry may be under either root; the machine-wide one is tried first. The root found is
  // returned so that EntryText reads from the same place.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, Key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return root;
    }
  }
  return std::nullopt;
}

std::string EntryText(HKEY root, const char* name) {
  // Failures come back as bracketed words instead of an empty string, so a failed comparison shows
  // whether the key, the value or the type was wrong.
  char data[1024] = {};
  // One byte is held back and stays zero, so text stored without its NUL still ends inside the
  // buffer.
  DWORD size = sizeof data - 1, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return "<none>";
  // The prefix keeps a number apart from text: a REG_DWORD of 1 gives "dword 1", a REG_SZ of "1"
  // gives "1".
  if (type == REG_DWORD) return "dword " + std::to_string(*reinterpret_cast<DWORD*>(data));
  return type == REG_SZ ? std::string(data) : "<other type>";
}

std::optional<DWORD> RunAndWait(const std::string& exe, const std::string& arguments) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The quotes keep a path with a space, such as one below WorkRoot, together as the first
  // argument.
  std::string command = "\"" + exe + "\" " + arguments;
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return std::nullopt;
  CloseHandle(process.hThread);
  // Stays empty when the 60 s run out, so the caller sees the same nullopt as for a program that
  // did not start. The process is not ended in that case.
  std::optional<DWORD> code;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(process.hProcess, &exit);
    code = exit;
  }
  CloseHandle(process.hProcess);
  return code;
}

// Yes to the uninstaller's question; its final box once the question has gone.
std::optional<MessageBoxSeen> AnswerYes(InstallerSession& session, const MessageBoxSeen& question) {
  session.Answer(question, IDYES);
  for (int i = 0; i < 200 && IsWindow(question.window); ++i) Sleep(50);
  return session.WaitForBox();
}

// Until the second run has removed Odinstaluj.exe and itself, at most 20 s.
::testing::AssertionResult WaitForTheEnd(const std::string& uninstaller) {
  for (int i = 0; i < 400; ++i) {
    // Both must be gone in the same pass: the installed uninstaller and its copy are separate
    // files, and either can outlast the other.
    if (!FileExists(uninstaller) && UninstallerCopies().empty()) return ::testing::AssertionSuccess();
    Sleep(50);
  }
  std::string copies;
  for (const std::string& copy : UninstallerCopies()) copies += " " + copy;
  return ::testing::AssertionFailure() << (FileExists(uninstaller) ? uninstaller + " is still there; " : "")
                                       << "copies in the temporary folder:" << copies;
}

void BuildBrandedInstaller(const std::string& path) {
  Result<EntryPlan> plan = PlanFolder(std::filesystem::path(WinePath(SZYBKI_E2E_PAYLOAD)), 1250, EncodeLevel::Default);
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  const std::vector<uint8_t> stub = ReadWholeFile(WinePath(SZYBKI_E2E_STUB));
  InstallerSettings settings;
  settings.uninstaller = true;
  settings.version = "2.5";
  settings.publisher = "Szybki Wydawca";
  const std::vector<uint8_t> uninstaller = ReadWholeFile(WinePath(SZYBKI_E2E_UNINSTALLER));
  InstallerExtras extras;
  extras.uninstaller = uninstaller;
  Status built = szybki::BuildInstaller(
      NativeFileSystem(), path, stub, *plan, [](const BuildCounters&) {}, settings, 0, extras);
  ASSERT_TRUE(built.has_value()) << built.error().message;
}

struct Areas {
  std::string work, programs, desktop;
  // A sorted set makes two snapshots comparable with ==, whatever order the file system lists
  // names in.
  std::set<std::string> Now() const {
    std::set<std::string> all;
    for (const std::string& folder : {work, programs, desktop}) ListInto(folder, all);
    return all;
  }
};

// The parameter is true for the silent run with /S and false for the one that answers the boxes.
// The plain TEST further down shares only the suite name, not this fixture.
class Uninstall : public ::testing::TestWithParam<bool> {};

TEST_P(Uninstall, LeavesTheMachineAsBeforeTheInstallButTheUsersFiles) {
  const bool silent = GetParam();
  CreateDirectoryA(WorkRoot, nullptr);
  const std::string work = std::string(WorkRoot) + (silent ? "UninstallSilent\\" : "UninstallAsked\\");
  RemoveTree(work);
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string installer = work + "setup.exe";
  BuildBrandedInstaller(installer);
  const std::string programs = ShellFolder("Programs");
  const Areas areas{work, WithBackslash(programs.empty() ? ShellFolder("Start Menu") : programs),
                    WithBackslash(ShellFolder("Desktop"))};
  DeleteFileA((areas.programs + "Vantorel.pif").c_str());  // an earlier scenario's
  DeleteFileA((areas.desktop + "Vantorel.pif").c_str());
  ASSERT_FALSE(EntryRoot().has_value());
  ASSERT_TRUE(UninstallerCopies().empty());
  const std::set<std::string> before = areas.Now();

  // The install, into a folder two levels of which it makes.
  const std::string target = work + "Gry\\KESTRIX\\";
  {
    InstallerSession session(installer);
    ASSERT_TRUE(session.WaitForDialog());
    session.SetText(app::Edit1Id, Ansi(target));
    session.Press(app::Button1Id);
    std::optional<MessageBoxSeen> box = session.WaitForBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, Utf8("Zainstalowałem!")) << std::string(box->text.begin(), box->text.end());
    session.Answer(*box, IDOK);
    EXPECT_EQ(session.WaitForExit(), DWORD{0});
  }
  const std::string uninstaller = target + "Odinstaluj.exe";
  ASSERT_TRUE(FileExists(uninstaller));
  // The program the installer carries, byte for byte (a signature on it holds), its list beside it.
  EXPECT_TRUE(ReadWholeFile(uninstaller) == ReadWholeFile(WinePath(SZYBKI_E2E_UNINSTALLER)));
  EXPECT_TRUE(FileExists(target + "Odinstaluj.dat"));
  ASSERT_TRUE(FileExists(areas.programs + "Vantorel.pif"));
  const std::optional<HKEY> root = EntryRoot();
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(EntryText(*root, "DisplayName"), "Vantorel");
  EXPECT_EQ(EntryText(*root, "DisplayVersion"), "2.5");
  EXPECT_EQ(EntryText(*root, "Publisher"), "Szybki Wydawca");
  EXPECT_EQ(EntryText(*root, "InstallLocation"), work + "Gry\\KESTRIX");
  EXPECT_EQ(EntryText(*root, "DisplayIcon"), target + "KESTRIX.EXE");
  EXPECT_EQ(EntryText(*root, "UninstallString"), "\"" + uninstaller + "\"");
  EXPECT_EQ(EntryText(*root, "QuietUninstallString"), "\"" + uninstaller + "\" /S");
  EXPECT_EQ(EntryText(*root, "NoModify"), "dword 1");
  EXPECT_EQ(EntryText(*root, "NoRepair"), "dword 1");
  EXPECT_NE(EntryText(*root, "EstimatedSize"), "<none>");

  // The user's own file beside the program's, and one of the program's files changed (same size).
  WriteWholeFile(target + "dane\\moje notatki.txt", {'x'});
  std::vector<uint8_t> readme = ReadWholeFile(target + "CZYTAJ.TXT");
  ASSERT_FALSE(readme.empty());
  readme[0] ^= 0x20;
  WriteWholeFile(target + "CZYTAJ.TXT", readme);

  if (silent) {
    EXPECT_EQ(RunAndWait(uninstaller, "/S"), DWORD{0});
  } else {
    InstallerSession session(uninstaller);
    ASSERT_TRUE(session.Started());
    std::optional<MessageBoxSeen> question = session.WaitForBox();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->caption, Utf8("Odinstalowywanie"));
    EXPECT_EQ(question->text, Utf8("Czy na pewno chcesz usunąć program Vantorel i wszystkie jego składniki?"));
    std::optional<MessageBoxSeen> done = AnswerYes(session, *question);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->caption, Utf8("Odinstalowałem!"));
    EXPECT_EQ(done->text, Utf8("Program Vantorel został usunięty z komputera.\n\nTe pliki zmieniono po instalacji, "
                               "więc zostały na dysku:\n") +
                              Ansi(target + "CZYTAJ.TXT"));
    session.Answer(*done, IDOK);
    EXPECT_EQ(session.WaitForExit(), DWORD{0});
  }
  ASSERT_TRUE(WaitForTheEnd(uninstaller)) << "Odinstaluj.exe or its copy in the temporary folder is still there";

  std::set<std::string> expected = before;
  for (const char* left : {"Gry\\", "Gry\\KESTRIX\\", "Gry\\KESTRIX\\dane\\", "Gry\\KESTRIX\\dane\\moje notatki.txt",
                           "Gry\\KESTRIX\\CZYTAJ.TXT"}) {
    expected.insert(work + left);
  }
  EXPECT_EQ(areas.Now(), expected);
  EXPECT_FALSE(EntryRoot().has_value());
  EXPECT_TRUE(UninstallerCopies().empty());
  RemoveTree(work);
}

// The generator supplies the last part of the test name, Asked or Silent, in place of an index.
INSTANTIATE_TEST_SUITE_P(Uninstaller, Uninstall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Silent" : "Asked"; });

// Answering No removes nothing and ends with 1; a command line it does not know ends with 2.
TEST(Uninstall, NoAndAnUnknownSwitchRemoveNothing) {
  CreateDirectoryA(WorkRoot, nullptr);
  const std::string work = std::string(WorkRoot) + "UninstallNo\\";
  RemoveTree(work);
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string installer = work + "setup.exe";
  BuildBrandedInstaller(installer);
  const std::string target = work + "KESTRIX\\";
  {
    InstallerSession session(installer);
    ASSERT_TRUE(session.WaitForDialog());
    session.SetText(app::Edit1Id, Ansi(target));
    // With both options cleared, listing the work folder is enough to notice a change in the
    // installed files.
    session.SetChecked(app::CheckBox1Id, false);
    session.SetChecked(app::CheckBox2Id, false);
    session.Press(app::Button1Id);
    std::optional<MessageBoxSeen> box = session.WaitForBox();
    ASSERT_TRUE(box.has_value());
    session.Answer(*box, IDOK);
    EXPECT_EQ(session.WaitForExit(), DWORD{0});
  }
  std::set<std::string> installed;
  // The baseline is the installed state, since neither of the next two runs may change it.
  ListInto(work, installed);
  const std::string uninstaller = target + "Odinstaluj.exe";
  {
    InstallerSession session(uninstaller);
    std::optional<MessageBoxSeen> question = session.WaitForBox();
    ASSERT_TRUE(question.has_value());
    session.Answer(*question, IDNO);
    EXPECT_EQ(session.WaitForExit(), DWORD{1});
  }
  // A known switch beside an unknown one must not start a removal: the whole command line is
  // refused with 2.
  EXPECT_EQ(RunAndWait(uninstaller, "/S /Q"), DWORD{2});
  std::set<std::string> after;
  ListInto(work, after);
  EXPECT_EQ(after, installed);
  EXPECT_TRUE(EntryRoot().has_value());
  // A real uninstall at the end clears the shared registry entry, which the other test requires to
  // be absent when it starts.
  EXPECT_EQ(RunAndWait(uninstaller, "/S"), DWORD{0});
  EXPECT_TRUE(WaitForTheEnd(uninstaller));
  EXPECT_FALSE(EntryRoot().has_value());
  RemoveTree(work);
}

// Links as Wine makes them: symbolic links of the host, made from the Linux side. Wine starts a
// host program as it is; its paths are the host's. Work folders without spaces, so that the
// command line needs no quoting on either side.
constexpr const char* LinkRoot = "C:\\SzybkiLinks\\";

std::string UnixPath(const std::string& windowsPath) {
  using Converter = char*(CDECL*)(const wchar_t*);
  const auto convert = reinterpret_cast<Converter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  const std::wstring wide(windowsPath.begin(), windowsPath.end());
  char* unix = convert(wide.c_str());
  if (!unix) return {};
  std::string path = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return path;
}

// Runs a shell command of the host. Wine does not wait for a host program's end (its process
// handle is signalled at once), so the command leaves a mark when done, and the mark is waited for
// (at most 10 s) and removed.
void RunHost(const std::string& script) {
  const std::string mark = std::string(LinkRoot) + "host-done";
  DeleteFileA(mark.c_str());
  std::string command = "Z:\\bin\\sh -c \"" + script + " ; touch " + UnixPath(LinkRoot) + "/host-done\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << command;
    return;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 200 && !FileExists(mark); ++i) Sleep(50);
  EXPECT_TRUE(FileExists(mark)) << command << " did not end";
  DeleteFileA(mark.c_str());
}

// A host symbolic link at `link` to `target` (Windows paths; the target need not exist). The
// link's host path is made from its folder's, as it does not exist yet.
void MakeHostLink(const std::string& link, const std::string& target) {
  const size_t cut = link.find_last_of('\\'), targetCut = target.find_last_of('\\');
  const std::string folder = UnixPath(link.substr(0, cut)), to = UnixPath(target.substr(0, targetCut));
  ASSERT_FALSE(folder.empty() || to.empty()) << "no host path for " << link << " or " << target;
  RunHost("ln -s " + to + "/" + target.substr(targetCut + 1) + " " + folder + "/" + link.substr(cut + 1));
}

// A work folder holding host links, emptied without following them: the links go first.
void RemoveLinkedTree(const std::string& folder) {
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  RunHost("find " + UnixPath(folder) + " -type l -delete");
  RemoveTree(folder);
}

// A fresh work folder below LinkRoot (emptied of an earlier run's links first) holding setup.exe.
std::string FreshLinkWork(const char* name) {
  CreateDirectoryA(LinkRoot, nullptr);
  const std::string work = std::string(LinkRoot) + name + "\\";
  RemoveLinkedTree(work);
  EXPECT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
  BuildBrandedInstaller(work + "setup.exe");
  return work;
}

// Into `target` without any box, without links; exit 0.
void InstallSilently(const std::string& installer, const std::string& target) {
  ASSERT_EQ(RunAndWait(installer, "/S /NOSTARTMENU /NODESKTOP /D=" + target), DWORD{0});
  ASSERT_TRUE(FileExists(target + "Odinstaluj.exe"));
}

std::string ContentsOf(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

// A sub-folder and a file of the install replaced by host links to copies outside with the same
// names and bytes: the uninstaller, asked or with /S, enters neither, removes neither, leaves
// the copies as they are and names both links in its final box.
class UninstallMeetingLinks : public ::testing::TestWithParam<bool> {};

TEST_P(UninstallMeetingLinks, NeverFollowsNorRemovesALinkAndNamesIt) {
  const bool silent = GetParam();
  const std::string work = FreshLinkWork(silent ? "Silent" : "Asked");
  const std::string installer = work + "setup.exe", target = work + "U\\", outside = work + "outside\\";
  InstallSilently(installer, target);
  CreateDirectoryA(outside.c_str(), nullptr);
  CreateDirectoryA((outside + "pomoc").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((target + "pomoc\\POMOC.TXT").c_str(), (outside + "pomoc\\POMOC.TXT").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((target + "CZYTAJ.TXT").c_str(), (outside + "CZYTAJ.TXT").c_str(), FALSE));
  RemoveTree(target + "pomoc");
  ASSERT_TRUE(DeleteFileA((target + "CZYTAJ.TXT").c_str()));
  MakeHostLink(target + "pomoc", outside + "pomoc");
  MakeHostLink(target + "CZYTAJ.TXT", outside + "CZYTAJ.TXT");
  const std::string help = ContentsOf(outside + "pomoc\\POMOC.TXT"), readme = ContentsOf(outside + "CZYTAJ.TXT");
  ASSERT_FALSE(help.empty() || readme.empty());

  const std::string uninstaller = target + "Odinstaluj.exe";
  if (silent) {
    EXPECT_EQ(RunAndWait(uninstaller, "/S"), DWORD{0});
  } else {
    InstallerSession session(uninstaller);
    ASSERT_TRUE(session.Started());
    std::optional<MessageBoxSeen> question = session.WaitForBox();
    ASSERT_TRUE(question.has_value());
    std::optional<MessageBoxSeen> done = AnswerYes(session, *question);
    ASSERT_TRUE(done.has_value());
    EXPECT_NE(done->text.find(Ansi(target + "pomoc")), std::wstring::npos);
    EXPECT_NE(done->text.find(Ansi(target + "CZYTAJ.TXT")), std::wstring::npos);
    session.Answer(*done, IDOK);
    EXPECT_EQ(session.WaitForExit(), DWORD{0});
  }
  EXPECT_TRUE(WaitForTheEnd(uninstaller));
  EXPECT_EQ(ContentsOf(outside + "pomoc\\POMOC.TXT"), help) << "removed through the folder link";
  EXPECT_EQ(ContentsOf(outside + "CZYTAJ.TXT"), readme) << "removed through the file link";
  EXPECT_NE(GetFileAttributesA((target + "pomoc").c_str()), INVALID_FILE_ATTRIBUTES) << "the folder link removed";
  EXPECT_NE(GetFileAttributesA((target + "CZYTAJ.TXT").c_str()), INVALID_FILE_ATTRIBUTES) << "the file link removed";
  EXPECT_FALSE(FileExists(target + "KESTRIX.EXE")) << "the program's own files go";
  EXPECT_FALSE(EntryRoot().has_value());
  RemoveLinkedTree(work);
}

INSTANTIATE_TEST_SUITE_P(Uninstaller, UninstallMeetingLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Silent" : "Asked"; });

// /LOG= naming a host link, to a file outside or to none: exit 3 before anything is written, the
// file outside neither written nor made.
TEST(UnattendedLogThroughALink, IsRefusedWithThree) {
  const std::string work = FreshLinkWork("Log");
  const std::string installer = work + "setup.exe", target = work + "U\\";
  WriteWholeFile(work + "kept.txt", {'k', 'e', 'e', 'p'});
  MakeHostLink(work + "loglink.txt", work + "kept.txt");
  const std::string dangling = work + "missing.txt";
  MakeHostLink(work + "dangling.txt", dangling);
  for (const char* log : {"loglink.txt", "dangling.txt"}) {
    SCOPED_TRACE(log);
    EXPECT_EQ(RunAndWait(installer, "/S /NOSTARTMENU /NODESKTOP /LOG=" + work + log + " /D=" + target), DWORD{3});
    EXPECT_EQ(ContentsOf(work + "kept.txt"), "keep");
    EXPECT_FALSE(FileExists(dangling)) << "a file made at the link's target";
    EXPECT_FALSE(FileExists(target + "KESTRIX.EXE"));
  }
  RemoveLinkedTree(work);
}

// A list rewritten to name a file above the install folder (with its true size and CRC-32): the
// uninstaller refuses the list (2) and removes nothing, neither that file nor the program's.
TEST(UninstallForgedList, RemovesNothingOutsideTheFolder) {
  const std::string work = FreshLinkWork("Forged");
  const std::string installer = work + "setup.exe", target = work + "U\\";
  InstallSilently(installer, target);
  const std::vector<uint8_t> victim = {'[', 'f', 'o', 'n', 't', 's', ']'};
  WriteWholeFile(work + "win.ini", victim);
  const std::string uninstaller = target + "Odinstaluj.exe";
  const std::vector<uint8_t> bytes = ReadWholeFile(target + "Odinstaluj.dat");
  MemoryInputFile file(bytes);
  UninstallList list;
  Result<bool> found = ReadUninstallList(file, 0, list);
  ASSERT_TRUE(found.has_value() && *found);
  list.files.push_back({"..\\win.ini", static_cast<uint32_t>(victim.size()), true, Crc32Of(victim)});
  Result<std::vector<uint8_t>> forged = EncodeUninstallList(list);
  ASSERT_TRUE(forged.has_value());
  WriteWholeFile(target + "Odinstaluj.dat", *forged);
  EXPECT_EQ(RunAndWait(uninstaller, "/S"), DWORD{2});
  EXPECT_TRUE(FileExists(work + "win.ini"));
  EXPECT_TRUE(FileExists(target + "KESTRIX.EXE"));
  EXPECT_TRUE(EntryRoot().has_value());
  // The registry entry is the genuine install's: removed by hand, as the refused list stays.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, Key.c_str());
  RemoveLinkedTree(work);
}

// A /S run whose /D= cannot be made in full (its last folder is a device name) ends with 3 and
// takes back the folders it made, those above included; a folder that was there stays.
TEST(UnattendedFolderRefused, RemovesTheEmptyFoldersItMade) {
  const std::string work = FreshLinkWork("Made");
  const std::string installer = work + "setup.exe";
  ASSERT_TRUE(CreateDirectoryA((work + "bylo").c_str(), nullptr));
  struct Case {
    const char* target;  // below `work`
    const char* gone;    // the first folder the run made
    const char* stays;   // a folder that was there before
  };
  const Case cases[] = {{"a\\b\\NUL", "a", nullptr}, {"bylo\\c\\d\\CON", "bylo\\c", "bylo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(RunAndWait(installer, "/S /NOSTARTMENU /NODESKTOP /D=" + work + c.target), DWORD{3});
    EXPECT_EQ(GetFileAttributesA((work + c.gone).c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
    if (c.stays) {
      EXPECT_NE(GetFileAttributesA((work + c.stays).c_str()), INVALID_FILE_ATTRIBUTES) << "removed";
    }
  }
  RemoveLinkedTree(work);
}

// An install that fails halfway (its last file cannot take its place: a folder of that name is
// there) ends the /S run with 3 after writing the entries before it. Odinstaluj.exe, its list and
// its entry are there all the same, and Odinstaluj.exe /S removes what was written and the entry,
// leaving what was there before.
TEST(UninstallAfterAFailedInstall, RemovesWhatWasWritten) {
  const std::string work = FreshLinkWork("Failed");
  const std::string installer = work + "setup.exe", target = work + "U\\";
  const std::vector<uint8_t> bytes = ReadWholeFile(installer);
  MemoryInputFile file(bytes);
  Result<ArchiveIndex> index = ScanArchive(file, PayloadOffset, "");
  ASSERT_TRUE(index.has_value() && index->entries.size() > 1);
  std::filesystem::create_directories(target + index->entries.back().name);
  std::set<std::string> before;
  ListInto(target, before);

  EXPECT_EQ(RunAndWait(installer, "/S /NOSTARTMENU /NODESKTOP /D=" + target), DWORD{3});
  std::set<std::string> written;
  ListInto(target, written);
  EXPECT_TRUE(written.contains(target + "Odinstaluj.exe"));
  EXPECT_TRUE(written.contains(target + "Odinstaluj.dat"));
  EXPECT_GT(written.size(), before.size() + 2) << "no file of the payload written before the last one";
  ASSERT_TRUE(EntryRoot().has_value());
  const std::string uninstaller = target + "Odinstaluj.exe";
  EXPECT_EQ(RunAndWait(uninstaller, "/S"), DWORD{0});
  EXPECT_TRUE(WaitForTheEnd(uninstaller));
  std::set<std::string> after;
  ListInto(target, after);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(EntryRoot().has_value());
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, Key.c_str());
  RemoveLinkedTree(work);
}

}  // namespace
}  // namespace szybki::e2e
