// Every way the installer ends, run for real under Wine: one row per scenario, each with a fresh
// installer, target folder and link state. A row says how the machine is arranged, what the user
// does in the dialog, and what must come of it: the message box, the exit code, the files (bit-exact
// against the sources) and the links (read back through IShellLinkA).
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "app/dialog/control_ids.h"
#include "format/settings_record.h"
#include "tests/e2e/installer_builder.h"
#include "tests/e2e/installer_session.h"
#include "tests/e2e/shell_state.h"

namespace szybki::e2e {
namespace {

using app::Button1Id;
using app::Button2Id;
using app::CheckBox1Id;
using app::CheckBox2Id;
using app::Edit1Id;
using app::Label1Id;
using app::Label2Id;
using app::ToolbarButton971Id;

constexpr const char* WorkRoot = "C:\\Szybki E2E\\";
constexpr const char* LinkName = "Vantorel.pif";

enum class Setup { None, NoProgramsNoStartMenu, NoDesktop, BlockedFolder, HardLinkAtTemporaryName };
enum class Action { Install, EnterKey, Cancel, CloseWindow, BrowseCancelThenClose, InstallThenClose };
enum class Files { All, EarlierOnly, LastEmpty, None };

struct Scenario {
  const char* name;
  Forgery forgery;
  Setup setup;
  const char* target;  // typed into Edit1; "@" stands for this scenario's folder under WorkRoot
  bool startMenu;
  bool desktop;
  Action action;
  const char* boxCaption;  // UTF-8; nullptr: no box may come
  const char* boxText;     // nullptr: any text
  DWORD exitCode;
  Files files;
  bool startMenuLink;
  bool desktopLink;
};

constexpr const char* Installed = "Zainstalowałem!";
constexpr const char* InstalledText = "Program zainstalowałem pomyślnie";
constexpr const char* Fatal = "Błąd!";
constexpr const char* Unstable = "Niestabilność SYSTEMU!";
constexpr const char* OwnCaption = "Szybki Instalator";
constexpr const char* Unusable = "Tego instalatora nie można użyć: zawiera plik o niedozwolonej nazwie.";

// A target on a drive that does not exist, once short and once 341 characters long, with no space
// where a message box could wrap it.
constexpr const char* MissingDriveTarget = "X:\\Gry\\KESTRIX\\";
constexpr const char* LongTarget =
    "X:\\FolderDocelowyNumer01\\FolderDocelowyNumer02\\FolderDocelowyNumer03\\FolderDocelowyNumer04\\"
    "FolderDocelowyNumer05\\FolderDocelowyNumer06\\FolderDocelowyNumer07\\FolderDocelowyNumer08\\"
    "FolderDocelowyNumer09\\FolderDocelowyNumer10\\FolderDocelowyNumer11\\FolderDocelowyNumer12\\"
    "FolderDocelowyNumer13\\FolderDocelowyNumer14\\FolderDocelowyNumer15\\KESTRIX\\";

// clang-format off
const Scenario Table[] = {
  {"BothLinks",        Forgery::None, Setup::None, "@\\", true, true, Action::Install, Installed, InstalledText, 0, Files::All, true, true},
  {"StartMenuOnly",    Forgery::None, Setup::None, "@\\", true, false, Action::Install, Installed, InstalledText, 0, Files::All, true, false},
  {"DesktopOnly",      Forgery::None, Setup::None, "@\\", false, true, Action::Install, Installed, InstalledText, 0, Files::All, false, true},
  // Enter in the folder box presses Install.
  {"NoLinks",          Forgery::None, Setup::None, "@\\", false, false, Action::EnterKey, Installed, InstalledText, 0, Files::All, false, false},
  {"TypedNoBackslash", Forgery::None, Setup::None, "@", true, true, Action::Install, Installed, InstalledText, 0, Files::All, true, true},
  {"Cancel",           Forgery::None, Setup::None, "@\\", true, true, Action::Cancel, nullptr, nullptr, 1, Files::None, false, false},
  {"CloseWindow",      Forgery::None, Setup::None, "@\\", true, true, Action::CloseWindow, nullptr, nullptr, 0, Files::None, false, false},
  {"DamagedHeader",    Forgery::DamagedHeader, Setup::None, "@\\", true, true, Action::Install, "Nie udało się!", "Fatal error: Decryption Algorithm", 0, Files::None, false, false},
  // The reader checks the whole archive before it writes: a cut-off installer is damaged data.
  {"Truncated",        Forgery::Truncated, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::None, false, false},
  {"EscapingName",     Forgery::EscapingName, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  {"DamagedData",      Forgery::DamagedData, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::EarlierOnly, false, false},
  // Unsafe names: the whole archive is refused before anything is written, the dialog stays.
  {"DeviceName",       Forgery::DeviceName, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  {"StreamName",       Forgery::StreamName, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  {"DrivePath",        Forgery::DrivePath, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  {"CaseDuplicate",    Forgery::CaseDuplicate, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  {"LetterCaseDuplicate", Forgery::LetterCaseDuplicate, Setup::None, "@\\", true, true, Action::InstallThenClose, OwnCaption, Unusable, 0, Files::None, false, false},
  // A negative size is an empty file: installed like any other.
  {"NegativeSize",     Forgery::NegativeSize, Setup::None, "@\\", true, true, Action::Install, Installed, InstalledText, 0, Files::LastEmpty, true, true},
  // Damaged, found by the check of the whole archive: a size no stream of its length can give,
  // a packed block that does not match its tag. Nothing is written.
  {"Bomb",             Forgery::Bomb, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::None, false, false},
  {"FlippedPackedBit", Forgery::FlippedPackedBit, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::None, false, false},
  // The same in an entry whose name leaves no room for a tag: the integrity table covers it.
  {"FlippedLongNameBit", Forgery::FlippedLongNameBit, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::None, false, false},
  // Found only once the last entry is decoded: the earlier files stay, the last is not left behind.
  {"FlippedUnpackedCrc", Forgery::FlippedUnpackedCrc, Setup::None, "@\\", true, true, Action::Install, nullptr, nullptr, 1, Files::EarlierOnly, false, false},
  {"NoProgramsFolder", Forgery::None, Setup::NoProgramsNoStartMenu, "@\\", true, true, Action::Install, Fatal, Unstable, 0, Files::All, false, false},
  {"NoDesktopFolder",  Forgery::None, Setup::NoDesktop, "@\\", true, true, Action::Install, Fatal, Unstable, 0, Files::All, true, false},
  {"CdRomTarget",      Forgery::None, Setup::None, "Q:\\KESTRIX\\", true, true, Action::Install, Fatal, "Nie potrafię zainstalować programu na napęd optyczny CD. ;-(", 0, Files::None, false, false},
  {"BrowseCancelled",  Forgery::None, Setup::None, "@\\", true, true, Action::BrowseCancelThenClose, nullptr, nullptr, 0, Files::None, false, false},
  {"EmptyFolder",      Forgery::None, Setup::None, "", true, true, Action::InstallThenClose, OwnCaption, "Podaj katalog docelowy.", 0, Files::None, false, false},
  // Write errors in the user's words: the file or folder they know, never the temporary name, and why.
  {"WriteErrorStaysOpen", Forgery::None, Setup::BlockedFolder, "@\\sub\\", true, true, Action::InstallThenClose, OwnCaption, "Nie można utworzyć folderu „C:\\Szybki E2E\\WriteErrorStaysOpen\\sub”.", 0, Files::None, false, false},
  {"MissingDrive",     Forgery::None, Setup::None, MissingDriveTarget, true, true, Action::InstallThenClose, OwnCaption, "Nie można zapisać pliku „X:\\Gry\\KESTRIX\\CZYTAJ.TXT”: nie ma dysku X:. Wybierz inny folder.", 0, Files::None, false, false},
  // Cut in the middle: the box stays narrower than the screen.
  {"LongPath",         Forgery::None, Setup::None, LongTarget, true, true, Action::InstallThenClose, OwnCaption, "Nie można zapisać pliku „X:\\FolderDocelowyNumer01\\…\\KESTRIX\\CZYTAJ.TXT”: ścieżka jest za długa. Wybierz folder o krótszej ścieżce.", 0, Files::None, false, false},
  // A hard link to a file outside, where the temporary file's name used to be fixed: the file
  // outside keeps its bytes, the link stays, and the installation succeeds.
  {"HardLinkAtOldTemporaryName", Forgery::None, Setup::HardLinkAtTemporaryName, "@\\", true, true, Action::Install, Installed, InstalledText, 0, Files::All, true, true},
};
// clang-format on

std::string InFolder(const std::string& folder, const char* name) {
  return folder.ends_with("\\") ? folder + name : folder + "\\" + name;
}

std::string ProgramFilesDir() {
  char data[MAX_PATH] = {};
  DWORD size = sizeof data - 1;
  RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", RRF_RT_REG_SZ,
               nullptr, data, &size);
  std::string folder = data;
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

class Scenarios : public ::testing::TestWithParam<Scenario> {
 protected:
  static void SetUpTestSuite() {
    std::printf("e2e: ANSI code page %u\n", GetACP());
    CoInitialize(nullptr);
    CreateDirectoryA(WorkRoot, nullptr);
    sources_ = new std::vector<PayloadFile>(ReadPayloadFolder(WinePath(SZYBKI_E2E_PAYLOAD)));
  }
  static void TearDownTestSuite() {
    delete sources_;
    CoUninitialize();
  }

  void SetUp() override {
    const Scenario& s = GetParam();
    folder_ = std::string(WorkRoot) + s.name;
    RemoveTree(folder_);
    const std::string programs = ShellFolder("Programs");
    programsLink_ = InFolder(programs.empty() ? ShellFolder("Start Menu") : programs, LinkName);
    desktopLink_ = InFolder(ShellFolder("Desktop"), LinkName);
    DeleteFileA(programsLink_.c_str());
    DeleteFileA(desktopLink_.c_str());
    for (const std::string& outside : OutsideTargets()) DeleteFileA(outside.c_str());
    installer_ = std::string(WorkRoot) + s.name + ".exe";
    WriteWholeFile(installer_, BuildInstaller(WinePath(SZYBKI_E2E_STUB), *sources_, s.forgery));
  }

  std::string Target() const {
    std::string target = GetParam().target;
    if (const size_t at = target.find('@'); at != std::string::npos) target.replace(at, 1, folder_);
    return target;
  }
  // The folder the installer must have used: what was typed, with its trailing backslash.
  std::string InstalledFolder() const {
    const std::string target = Target();
    return target.ends_with("\\") ? target : target + "\\";
  }

  void CheckInitialDialog(InstallerSession& session) {
    EXPECT_EQ(session.Text(Label1Id), Utf8("Wybierz katalog w którym zainstalować Vantorel :"));
    EXPECT_EQ(session.Text(Label2Id), Utf8("Gotowy do pracy."));
    EXPECT_EQ(session.Text(Edit1Id), Ansi(ProgramFilesDir() + "KESTRIX\\"));
    EXPECT_EQ(session.Text(Button1Id), L"Zainstaluj");
    EXPECT_EQ(session.Text(Button2Id), L"Zrezygnuj");
    EXPECT_TRUE(session.Checked(CheckBox1Id));
    EXPECT_TRUE(session.Checked(CheckBox2Id));
  }

  void Act(InstallerSession& session, Action action) {
    switch (action) {
      case Action::Install:
      case Action::InstallThenClose:
        return session.Press(Button1Id);
      case Action::EnterKey:
        return session.PressEnter(Edit1Id);
      case Action::Cancel:
        return session.Press(Button2Id);
      case Action::CloseWindow:
        return session.CloseWindow();
      case Action::BrowseCancelThenClose:
        return BrowseAndCancel(session);
    }
  }

  // Cancelling the picker puts the fixed default folder into Edit1, whatever it held.
  void BrowseAndCancel(InstallerSession& session) {
    session.Press(ToolbarButton971Id);
    const std::optional<MessageBoxSeen> picker = session.WaitForBox();
    ASSERT_TRUE(picker.has_value()) << "no folder picker";
    session.Answer(*picker, IDCANCEL);
    for (int i = 0; i < 100 && session.Text(Edit1Id) != L"C:\\Program Files\\KESTRIX\\"; ++i) Sleep(50);
    EXPECT_EQ(session.Text(Edit1Id), L"C:\\Program Files\\KESTRIX\\");
    session.CloseWindow();
  }

  void ExpectBox(InstallerSession& session, const Scenario& s) {
    const std::optional<MessageBoxSeen> box = session.WaitForBox(s.boxCaption != nullptr ? 30000 : 1500);
    if (s.boxCaption == nullptr) {
      EXPECT_FALSE(box.has_value()) << "a box came where none may";
      return;
    }
    ASSERT_TRUE(box.has_value()) << "no box";
    EXPECT_EQ(box->caption, Utf8(s.boxCaption));
    EXPECT_EQ(box->text.find(L".szybki-part"), std::wstring::npos) << "the box names a temporary file";
    RECT frame{};
    GetWindowRect(box->window, &frame);
    EXPECT_LT(frame.right - frame.left, GetSystemMetrics(SM_CXSCREEN)) << "the box is wider than the screen";
    EXPECT_FALSE(box->text.empty());
    if (s.boxText != nullptr) {
      EXPECT_EQ(box->text, Utf8(s.boxText));
    }
    if (s.forgery != Forgery::None && s.boxCaption != Installed) {
      EXPECT_EQ(session.Text(Label2Id), Utf8("Hasło nie jest poprawne lub archiwum jest uszkodzone!"));
    }
    if (s.boxCaption == Installed) {
      EXPECT_EQ(session.Text(Label2Id), Utf8("Rozpakowywanie ukończone."));
    }
    if (s.action == Action::InstallThenClose) {
      session.Answer(*box, IDOK);
      // The dialog survives the box and still takes the user's close.
      Sleep(200);
      EXPECT_TRUE(IsWindow(session.Control(Edit1Id)));
      session.CloseWindow();
      return;
    }
    session.Answer(*box, IDOK);
  }

  // The files the target must hold: the sources, without the last or with it empty where the
  // row says so.
  std::vector<PayloadFile> ExpectedFiles(Files files) const {
    std::vector<PayloadFile> expected = *sources_;
    if (files == Files::EarlierOnly) expected.pop_back();
    if (files == Files::LastEmpty) expected.back().bytes.clear();
    return expected;
  }

  void ExpectFiles(Files files) {
    const std::string folder = InstalledFolder();
    for (const std::string& outside : OutsideTargets()) {
      EXPECT_FALSE(FileExists(outside)) << outside << ": written outside the target";
    }
    if (files == Files::None) {
      // The blocked scenario's folder_ is the file that blocks it.
      if (GetParam().setup != Setup::BlockedFolder) {
        EXPECT_FALSE(FileExists(folder_)) << folder_;
      }
      EXPECT_FALSE(FileExists(folder + "KESTRIX.EXE")) << folder;
      return;
    }
    // Exactly these files below the target, bit-exact: nothing half-written, nothing extra.
    const std::vector<PayloadFile> found = ReadPayloadFolder(folder);
    const std::vector<PayloadFile> expected = ExpectedFiles(files);
    std::vector<std::string> foundNames, expectedNames;
    for (const PayloadFile& file : found) foundNames.push_back(file.name);
    for (const PayloadFile& file : expected) expectedNames.push_back(file.name);
    ASSERT_EQ(foundNames, expectedNames) << folder;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_TRUE(found[i].bytes == expected[i].bytes) << found[i].name << " differs";
    }
  }

  // Where the escaping names would land: beside the scenario folders, and the drive's root.
  static std::vector<std::string> OutsideTargets() { return {std::string(WorkRoot) + "ESCAPE.TXT", DriveEntryName}; }

  void ExpectLink(const std::string& linkPath, bool expected) {
    const std::optional<LinkContents> link = ReadLink(linkPath);
    ASSERT_EQ(link.has_value(), expected) << linkPath;
    if (!link) return;
    EXPECT_EQ(link->path, InstalledFolder() + "KESTRIX.EXE");
    EXPECT_EQ(link->workingDirectory, InstalledFolder());
    EXPECT_EQ(link->arguments, "");
  }

  static std::vector<PayloadFile>* sources_;
  std::string folder_, installer_, programsLink_, desktopLink_;
};

std::vector<PayloadFile>* Scenarios::sources_ = nullptr;

constexpr const char* OutsideFile = "C:\\Szybki E2E\\OUTSIDE.TXT";
std::string OldTemporaryName(const std::string& folder) { return folder + "\\KESTRIX.EXE.szybki-part"; }

std::unique_ptr<ShellFoldersRemoved> Arrange(Setup setup, const std::string& folder) {
  switch (setup) {
    case Setup::None:
      return nullptr;
    case Setup::NoProgramsNoStartMenu:
      return std::make_unique<ShellFoldersRemoved>(std::vector<std::string>{"Programs", "Start Menu"});
    case Setup::NoDesktop:
      // From User Shell Folders too: Wine's IShellLink::SetPath, which comes before the installer
      // looks for the folder, resolves the target through the desktop and so writes the Desktop
      // value back into Shell Folders from there.
      return std::make_unique<ShellFoldersRemoved>(std::vector<std::string>{"Desktop"}, false, true);
    case Setup::BlockedFolder:
      // A file where the target's parent folder should be: nothing can be created below it.
      WriteWholeFile(folder, {'x'});
      return nullptr;
    case Setup::HardLinkAtTemporaryName:
      CreateDirectoryA(folder.c_str(), nullptr);
      WriteWholeFile(OutsideFile, {'o', 'u', 't'});
      EXPECT_TRUE(CreateHardLinkA(OldTemporaryName(folder).c_str(), OutsideFile, nullptr)) << GetLastError();
      return nullptr;
  }
  return nullptr;
}

TEST_P(Scenarios, EndsAsExpected) {
  const Scenario& s = GetParam();
  InstallerSession session(installer_);
  ASSERT_TRUE(session.Started()) << installer_;
  ASSERT_NE(session.WaitForDialog(), nullptr) << "no dialog";
  // Arranged once the dialog is up: Wine's shell puts missing shell folders back while a new
  // program starts.
  const auto arranged = Arrange(s.setup, folder_);
  CheckInitialDialog(session);
  session.SetText(Edit1Id, Ansi(Target()));
  session.SetChecked(CheckBox1Id, s.startMenu);
  session.SetChecked(CheckBox2Id, s.desktop);
  Act(session, s.action);
  if (s.action != Action::BrowseCancelThenClose) ExpectBox(session, s);
  EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(s.exitCode));
  if (s.setup == Setup::HardLinkAtTemporaryName) {
    EXPECT_EQ(ReadWholeFile(OutsideFile), (std::vector<uint8_t>{'o', 'u', 't'})) << "written through the hard link";
    EXPECT_TRUE(DeleteFileA(OldTemporaryName(folder_).c_str())) << "the link was removed";
    DeleteFileA(OutsideFile);
  }
  ExpectFiles(s.files);
  ExpectLink(programsLink_, s.startMenuLink);
  ExpectLink(desktopLink_, s.desktopLink);
  if (s.setup == Setup::BlockedFolder) DeleteFileA(folder_.c_str());
}

INSTANTIATE_TEST_SUITE_P(Installer, Scenarios, ::testing::ValuesIn(Table),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

// The unattended run (/S): one row per option and per exit code. No window may show (a box or the
// dialog would also keep the process from ending); the files, the links and the log's lines must be
// what the row says.
enum class SilentSetup { None, TargetFileHeldOpen, TargetFileReadOnly, NoProgramsNoStartMenu, LogHardLinked };
enum class SilentFiles { All, EarlierOnly, FirstThenTheBlockedOne, None };

struct SilentScenario {
  const char* name;
  Forgery forgery;
  SilentSetup setup;
  // After the installer's name. "@" stands for this scenario's folder under WorkRoot (no trailing
  // backslash), "%" for its log file.
  const char* arguments;
  const char* folder;  // where the files must go: "@" as above, "" for the proposed folder
  DWORD exitCode;
  SilentFiles files;
  bool startMenuLink;
  bool desktopLink;
  bool logged;          // the log must be there
  const char* failure;  // the log's "błąd: " line contains this; nullptr: no such line
};

constexpr const char* CdRomText = "Nie potrafię zainstalować programu na napęd optyczny CD. ;-(";

// clang-format off
const SilentScenario SilentTable[] = {
  {"SilentProposedFolder", Forgery::None, SilentSetup::None, "/S \"/LOG=%\"", "", 0, SilentFiles::All, true, true, true, nullptr},
  {"SilentFolderWithSpaces", Forgery::None, SilentSetup::None, "/S \"/LOG=%\" /D=@\\Moja Gra", "@\\Moja Gra", 0, SilentFiles::All, true, true, true, nullptr},
  {"SilentNoStartMenu", Forgery::None, SilentSetup::None, "/s /nostartmenu \"/LOG=%\" /D=@", "@", 0, SilentFiles::All, false, true, true, nullptr},
  {"SilentNoDesktop", Forgery::None, SilentSetup::None, "/NODESKTOP /S \"/LOG=%\" /D=@\\", "@", 0, SilentFiles::All, true, false, true, nullptr},
  {"SilentNoLinksNoLog", Forgery::None, SilentSetup::None, "/S /NOSTARTMENU /NODESKTOP /D=@", "@", 0, SilentFiles::All, false, false, false, nullptr},
  {"SilentDamagedData", Forgery::DamagedData, SilentSetup::None, "/S \"/LOG=%\" /D=@", "@", 1, SilentFiles::EarlierOnly, false, false, true, "Instalator jest uszkodzony."},
  {"SilentTruncated", Forgery::Truncated, SilentSetup::None, "/S \"/LOG=%\" /D=@", "@", 1, SilentFiles::None, false, false, true, "Instalator jest uszkodzony."},
  {"SilentCdRom", Forgery::None, SilentSetup::None, "/S \"/LOG=%\" /D=Q:\\KESTRIX", "Q:\\KESTRIX", 2, SilentFiles::None, false, false, true, CdRomText},
  {"SilentEscapingName", Forgery::EscapingName, SilentSetup::None, "/S \"/LOG=%\" /D=@", "@", 2, SilentFiles::None, false, false, true, Unusable},
  {"SilentDamagedHeader", Forgery::DamagedHeader, SilentSetup::None, "/S \"/LOG=%\" /D=@", "@", 2, SilentFiles::None, false, false, true, "Fatal error: Decryption Algorithm"},
  {"SilentRelativeFolder", Forgery::None, SilentSetup::None, "/S \"/LOG=%\" /D=Gry\\KESTRIX", "@", 2, SilentFiles::None, false, false, true, "nie jest pełną ścieżką folderu"},
  // A malformed line is refused before anything, the log included.
  {"SilentUnknownSwitch", Forgery::None, SilentSetup::None, "/S /X \"/LOG=%\" /D=@", "@", 2, SilentFiles::None, false, false, false, nullptr},
  {"SilentQuotedFolder", Forgery::None, SilentSetup::None, "/S \"/LOG=%\" /D=\"@\"", "@", 2, SilentFiles::None, false, false, false, nullptr},
  // File-system errors: the files written before stay.
  {"SilentTargetFileHeldOpen", Forgery::None, SilentSetup::TargetFileHeldOpen, "/S \"/LOG=%\" /D=@", "@", 3, SilentFiles::FirstThenTheBlockedOne, false, false, true, "KESTRIX.EXE"},
  {"SilentTargetFileReadOnly", Forgery::None, SilentSetup::TargetFileReadOnly, "/S \"/LOG=%\" /D=@", "@", 3, SilentFiles::FirstThenTheBlockedOne, false, false, true, "KESTRIX.EXE"},
  {"SilentMissingDrive", Forgery::None, SilentSetup::None, "/S \"/LOG=%\" /D=X:\\Gry\\KESTRIX", "X:\\Gry\\KESTRIX", 3, SilentFiles::None, false, false, true, "X:"},
  // A log name that is a second name of another file: refused, never emptied.
  {"SilentLogHardLinked", Forgery::None, SilentSetup::LogHardLinked, "/S \"/LOG=%\" /D=@", "@", 3, SilentFiles::None, false, false, false, nullptr},
  {"SilentLogIsAFolder", Forgery::None, SilentSetup::None, "/S \"/LOG=C:\\Szybki E2E\" /D=@", "@", 3, SilentFiles::None, false, false, false, nullptr},
  // Where the dialog shows "Niestabilność SYSTEMU!": exit code 3, the files stay.
  {"SilentNoProgramsFolder", Forgery::None, SilentSetup::NoProgramsNoStartMenu, "/S \"/LOG=%\" /D=@", "@", 3, SilentFiles::All, false, false, true, Unstable},
};
// clang-format on

std::string Replaced(std::string text, char placeholder, const std::string& by) {
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size())) {
    text.replace(at, 1, by);
  }
  return text;
}

std::string Utf8OfAnsi(const std::string& ansi) {
  const std::wstring wide = Ansi(ansi);
  std::string utf8(wide.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return utf8;
}

// A packager's installer, made by the Windows szybki from the command line as a packager runs it:
// the dialog's texts follow the title (shown from the installer's code page, whatever the
// machine's), the proposed and the fallback folder follow the folder, the links take the title as
// their name, the extension asked for, and the packed exe as their target, spelt as it is stored.
struct Branded {
  const char* name;
  const char* title;   // UTF-8, as given on the command line
  const char* folder;  // UTF-8
  const char* exe;     // as given: another letter case and separator than the packed file's
  const char* links;   // "pif" or "lnk"
  UINT codePage;
};

constexpr const char* BrandedExe = "Bin\\Gra.exe";  // the packed file's own spelling

const Branded BrandedTable[] = {
    {"PolishPif", "Gęśla Jaźń", "Gęśla", "bin/gra.exe", "pif", 1250},
    {"WesternLnk", "Café Olé & Co", "Café", "BIN\\GRA.EXE", "lnk", 1252},
    {"CyrillicLnk", "Привет мир", "Privet", "Bin/Gra.exe", "lnk", 1251},
};

std::wstring Joined(const std::string& folder, const std::wstring& name) {
  return Ansi(folder.ends_with("\\") ? folder : folder + "\\") + name;
}

std::string Narrow(const std::wstring& wide) {
  std::string utf8(wide.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return utf8;
}

std::vector<std::string> LinesOf(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// One row's run: its fresh installer, target, links and log, and the checks of what came of it.
// (A plain loop rather than a second parameterised suite: that one drags a second copy of
// std::type_info's comparison into the MinGW link.)
class SilentRun {
 public:
  SilentRun(const SilentScenario& s, const std::vector<PayloadFile>& sources) : s_(s), sources_(sources) {
    folder_ = std::string(WorkRoot) + s.name;
    log_ = folder_ + ".log";
    target_ = std::string(s.folder).empty() ? ProgramFilesDir() + "KESTRIX\\" : Replaced(s.folder, '@', folder_) + "\\";
    if (target_.ends_with("\\\\")) target_.pop_back();
    RemoveTree(folder_);
    RemoveTree(target_);
    DeleteFileA(log_.c_str());
    const std::string programs = ShellFolder("Programs");
    programsLink_ = InFolder(programs.empty() ? ShellFolder("Start Menu") : programs, LinkName);
    desktopLink_ = InFolder(ShellFolder("Desktop"), LinkName);
    DeleteFileA(programsLink_.c_str());
    DeleteFileA(desktopLink_.c_str());
    installer_ = folder_ + ".exe";
    WriteWholeFile(installer_, BuildInstaller(WinePath(SZYBKI_E2E_STUB), sources_, s.forgery));
  }

  ~SilentRun() {
    SetFileAttributesA(BlockedFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(folder_);
    if (target_.starts_with(ProgramFilesDir())) RemoveTree(target_);
  }

  std::string BlockedFile() const { return target_ + "KESTRIX.EXE"; }
  std::string OutsideLog() const { return folder_ + " outside.log"; }

  // A KESTRIX.EXE of one byte in the target before the run, held open without sharing or read-only.
  HANDLE Arrange(SilentSetup setup) {
    if (setup == SilentSetup::LogHardLinked) {
      WriteWholeFile(OutsideLog(), {'k', 'e', 'e', 'p'});
      EXPECT_TRUE(CreateHardLinkA(log_.c_str(), OutsideLog().c_str(), nullptr)) << GetLastError();
      return nullptr;
    }
    if (setup != SilentSetup::TargetFileHeldOpen && setup != SilentSetup::TargetFileReadOnly) return nullptr;
    CreateDirectoryA(folder_.c_str(), nullptr);
    WriteWholeFile(BlockedFile(), {'x'});
    if (setup == SilentSetup::TargetFileReadOnly) {
      SetFileAttributesA(BlockedFile().c_str(), FILE_ATTRIBUTE_READONLY);
      return nullptr;
    }
    return CreateFileA(BlockedFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  std::vector<PayloadFile> ExpectedFiles(SilentFiles files) const {
    std::vector<PayloadFile> expected = sources_;
    if (files == SilentFiles::EarlierOnly) expected.pop_back();
    if (files == SilentFiles::FirstThenTheBlockedOne) expected = {expected[0], {"KESTRIX.EXE", {'x'}}};
    if (files == SilentFiles::None) expected.clear();
    return expected;
  }

  void ExpectFiles(SilentFiles files) {
    if (files == SilentFiles::None) {
      EXPECT_FALSE(FileExists(target_ + "CZYTAJ.TXT")) << target_;
      EXPECT_FALSE(FileExists(std::string(WorkRoot) + "ESCAPE.TXT"));
      return;
    }
    const std::vector<PayloadFile> found = ReadPayloadFolder(target_);
    const std::vector<PayloadFile> expected = ExpectedFiles(files);
    std::vector<std::string> foundNames, expectedNames;
    for (const PayloadFile& file : found) foundNames.push_back(file.name);
    for (const PayloadFile& file : expected) expectedNames.push_back(file.name);
    ASSERT_EQ(foundNames, expectedNames) << target_;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_TRUE(found[i].bytes == expected[i].bytes) << found[i].name << " differs";
    }
  }

  void ExpectLink(const std::string& linkPath, bool expected) {
    const std::optional<LinkContents> link = ReadLink(linkPath);
    ASSERT_EQ(link.has_value(), expected) << linkPath;
    if (!link) return;
    EXPECT_EQ(link->path, target_ + "KESTRIX.EXE");
    EXPECT_EQ(link->workingDirectory, target_);
  }

  // A "plik: " line per file written, in archive order, a "skrót: " line per link, the failure's
  // reason, and the exit code last.
  void ExpectLog(const SilentScenario& s) {
    if (s.setup == SilentSetup::LogHardLinked) {
      EXPECT_EQ(ReadWholeFile(OutsideLog()), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}))
          << "the other name was emptied";
      DeleteFileA(OutsideLog().c_str());
      DeleteFileA(log_.c_str());
      return;
    }
    if (!s.logged) {
      EXPECT_FALSE(FileExists(log_) && !ReadWholeFile(log_).empty()) << log_;
      return;
    }
    ASSERT_TRUE(FileExists(log_)) << log_;
    const std::vector<std::string> lines = LinesOf(ReadWholeFile(log_));
    std::vector<std::string> expected;
    const SilentFiles written = s.files == SilentFiles::FirstThenTheBlockedOne ? SilentFiles::All : s.files;
    std::vector<PayloadFile> files = ExpectedFiles(written);
    if (s.files == SilentFiles::FirstThenTheBlockedOne) files.resize(1);
    for (const PayloadFile& file : files) expected.push_back("plik: " + Utf8OfAnsi(target_ + file.name));
    if (s.startMenuLink) expected.push_back("skrót: " + Utf8OfAnsi(programsLink_));
    if (s.desktopLink) expected.push_back("skrót: " + Utf8OfAnsi(desktopLink_));
    std::vector<std::string> got;
    for (const std::string& line : lines) {
      if (line.starts_with("plik: ") || line.starts_with("skrót: ")) got.push_back(line);
    }
    EXPECT_EQ(got, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "kod wyjścia: " + std::to_string(s.exitCode));
    const auto failure =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("błąd: "); });
    if (s.failure == nullptr) {
      EXPECT_TRUE(failure == lines.end()) << *failure;
    } else {
      ASSERT_TRUE(failure != lines.end()) << "no failure line";
      EXPECT_NE(failure->find(s.failure), std::string::npos) << *failure;
      EXPECT_EQ(failure->find(".szybki-part"), std::string::npos) << *failure;
    }
  }

  void Run() {
    const SilentScenario& s = s_;
    const HANDLE held = Arrange(s.setup);
    // Wine's shell puts missing shell folders back while a new program starts: arranged after.
    std::unique_ptr<ShellFoldersRemoved> removed;
    const std::string arguments = Replaced(Replaced(s.arguments, '@', folder_), '%', log_);
    InstallerSession session(installer_, arguments);
    ASSERT_TRUE(session.Started()) << installer_;
    if (s.setup == SilentSetup::NoProgramsNoStartMenu) {
      removed = std::make_unique<ShellFoldersRemoved>(std::vector<std::string>{"Programs", "Start Menu"});
    }
    bool windowSeen = false;
    EXPECT_EQ(session.WaitForExitWithoutWindows(windowSeen), std::optional<DWORD>(s.exitCode)) << arguments;
    EXPECT_FALSE(windowSeen) << "a window showed";
    removed.reset();
    if (held != nullptr && held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ExpectFiles(s.files);
    ExpectLink(programsLink_, s.startMenuLink);
    ExpectLink(desktopLink_, s.desktopLink);
    ExpectLog(s);
  }

 private:
  const SilentScenario& s_;
  const std::vector<PayloadFile>& sources_;
  std::string folder_, target_, log_, installer_, programsLink_, desktopLink_;
};

TEST(Silent, EveryRowEndsWithItsExitCodeAndNoWindow) {
  CoInitialize(nullptr);
  CreateDirectoryA(WorkRoot, nullptr);
  const std::vector<PayloadFile> sources = ReadPayloadFolder(WinePath(SZYBKI_E2E_PAYLOAD));
  for (const SilentScenario& row : SilentTable) {
    SCOPED_TRACE(row.name);
    SilentRun(row, sources).Run();
  }
  CoUninitialize();
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// One row's installer, its source folder and links, removed again when it ends. (One fixture
// with TEST_P per table: a second parameterized suite here trips MinGW's linker over type_info.)
class BrandedRun {
 public:
  explicit BrandedRun(const Branded& b) : b_(b) {
    CreateDirectoryA(WorkRoot, nullptr);
    folder_ = std::string(WorkRoot) + "Branded-" + b.name;
    source_ = folder_ + "-src";
    installer_ = folder_ + ".exe";
    RemoveTree(folder_);
    RemoveTree(source_);
    CreateDirectoryA(source_.c_str(), nullptr);
    CreateDirectoryA((source_ + "\\Bin").c_str(), nullptr);
    WriteWholeFile(source_ + "\\CZYTAJ.TXT", {'c', 'z', 'y', 't', 'a', 'j'});
    WriteWholeFile(source_ + "\\Bin\\Gra.exe", {'M', 'Z'});
    const std::string programs = ShellFolder("Programs");
    programsFolder_ = programs.empty() ? ShellFolder("Start Menu") : programs;
    desktopFolder_ = ShellFolder("Desktop");
    for (const std::wstring& link : Links()) DeleteFileW(link.c_str());
    DeleteFileA(InFolder(programsFolder_, LinkName).c_str());
    DeleteFileA(InFolder(desktopFolder_, LinkName).c_str());
  }
  ~BrandedRun() {
    for (const std::wstring& link : Links()) DeleteFileW(link.c_str());
    RemoveTree(source_);
    RemoveTree(folder_);
    DeleteFileA(installer_.c_str());
  }

  std::vector<std::wstring> Links() const {
    const std::wstring name = Utf8(b_.title) + L"." + Utf8(b_.links);
    return {Joined(programsFolder_, name), Joined(desktopFolder_, name)};
  }

  DWORD Pack() const {
    const Branded& b = b_;
    return RunAndWait(Quoted(Ansi(WinePath(SZYBKI_E2E_CLI))) + L" pack " + Quoted(Ansi(source_)) + L" -o " +
                      Quoted(Ansi(installer_)) + L" --quiet --codepage " + std::to_wstring(b.codePage) + L" --title " +
                      Quoted(Utf8(b.title)) + L" --folder " + Quoted(Utf8(b.folder)) + L" --exe " +
                      Quoted(Ansi(b.exe)) + L" --links " + Ansi(b.links));
  }

  void Check();

  const Branded& b_;
  std::string folder_, source_, installer_, programsFolder_, desktopFolder_;
};

void BrandedRun::Check() {
  const Branded& b = b_;
  ASSERT_EQ(Pack(), 0u) << "szybki pack";
  InstallerSession session(installer_);
  ASSERT_TRUE(session.Started()) << installer_;
  const std::wstring caption = L"Szybki Instalator " + Utf8(b.title);
  ASSERT_NE(session.WaitForDialog(20000, caption.c_str()), nullptr) << "no dialog with the caption of the title";
  EXPECT_EQ(session.Text(Label1Id), Utf8("Wybierz katalog w którym zainstalować ") + Utf8(b.title) + L" :");
  // The folder in its own letters, whatever the machine's code page.
  EXPECT_EQ(session.Text(Edit1Id), Ansi(ProgramFilesDir()) + Utf8(b.folder) + L"\\");
  // The proposed folder is the fallback itself: another text first, so that the wait below sees the
  // picker's ending put the fallback back (else, on a busy machine, that came after the folder typed
  // below and the files went to the fallback).
  session.SetText(Edit1Id, Ansi(folder_ + "\\"));
  session.Press(ToolbarButton971Id);
  const std::optional<MessageBoxSeen> picker = session.WaitForBox();
  ASSERT_TRUE(picker.has_value()) << "no folder picker";
  session.Answer(*picker, IDCANCEL);
  const std::wstring fallback = L"C:\\Program Files\\" + Utf8(b.folder) + L"\\";
  for (int i = 0; i < 100 && session.Text(Edit1Id) != fallback; ++i) Sleep(50);
  EXPECT_EQ(session.Text(Edit1Id), fallback);

  session.SetText(Edit1Id, Ansi(folder_ + "\\"));
  session.Press(Button1Id);
  const std::optional<MessageBoxSeen> box = session.WaitForBox(30000);
  ASSERT_TRUE(box.has_value()) << "no box";
  EXPECT_EQ(box->caption, Utf8(Installed));
  EXPECT_EQ(box->text, Utf8(InstalledText));
  session.Answer(*box, IDOK);
  EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(0));

  EXPECT_TRUE(FileExists(folder_ + "\\" + BrandedExe));
  for (const std::wstring& linkPath : Links()) {
    const std::optional<LinkContents> link = ReadLink(linkPath);
    ASSERT_TRUE(link.has_value()) << "no link " << Narrow(linkPath);
    EXPECT_EQ(link->path, folder_ + "\\" + BrandedExe);
    EXPECT_EQ(link->workingDirectory, folder_ + "\\Bin\\");
    EXPECT_EQ(link->arguments, "");
  }
  // Nothing under the default settings' names.
  EXPECT_FALSE(FileExists(InFolder(programsFolder_, LinkName)));
  EXPECT_FALSE(FileExists(InFolder(desktopFolder_, LinkName)));
}

TEST(Settings, ABrandedInstallerFollowsThemInTextsFoldersAndLinks) {
  std::printf("e2e: ANSI code page %u\n", GetACP());
  CoInitialize(nullptr);
  for (const Branded& b : BrandedTable) {
    SCOPED_TRACE(b.name);
    BrandedRun(b).Check();
  }
  CoUninitialize();
}

// A settings record with one byte flipped, in its magic or in its body, ends the installer as
// damaged data does: code 1, no window, nothing written, with the dialog's start and with /S. (It
// once ran with the defaults: no uninstaller, another folder, names in another code page.)
TEST(Settings, AFlippedByteInTheRecordEndsAsDamagedData) {
  CreateDirectoryA(WorkRoot, nullptr);
  std::vector<uint8_t> good =
      BuildInstaller(WinePath(SZYBKI_E2E_STUB), ReadPayloadFolder(WinePath(SZYBKI_E2E_PAYLOAD)), Forgery::None);
  InstallerSettings settings;
  settings.title = "Zepsuty";
  settings.uninstaller = true;
  const SettingsRecord record = *EncodeSettingsRecord(settings);
  std::copy(record.begin(), record.end(), good.begin() + SettingsRecordOffset);
  const std::string installer = std::string(WorkRoot) + "DamagedSettings.exe";
  const std::string folder = std::string(WorkRoot) + "DamagedSettings";
  for (const int at : {2, 13, SettingsTextsOffset + 1}) {
    for (const std::string& arguments : {std::string(), "/S /D=" + folder}) {
      std::vector<uint8_t> bytes = good;
      bytes[static_cast<size_t>(SettingsRecordOffset + at)] ^= 0x01;
      WriteWholeFile(installer, bytes);
      InstallerSession session(installer, arguments);
      ASSERT_TRUE(session.Started()) << installer;
      bool windowSeen = false;
      EXPECT_EQ(session.WaitForExitWithoutWindows(windowSeen), std::optional<DWORD>(1)) << at << " " << arguments;
      EXPECT_FALSE(windowSeen) << at << " " << arguments;
      EXPECT_FALSE(FileExists(folder + "\\KESTRIX.EXE")) << at << " " << arguments;
    }
  }
  DeleteFileA(installer.c_str());
}

// Where the second column of each row of switches ("/S   what it does") begins, in pixels of the
// box's font; the rows are those that begin with "/", and those that go on with a description.
std::vector<int> SecondColumnStarts(const MessageBoxSeen& box) {
  // The font message boxes take (another process's font handle cannot be measured with here).
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<int> starts;
  for (size_t at = 0; at < box.text.size();) {
    size_t end = box.text.find(L'\n', at);
    if (end == std::wstring::npos) end = box.text.size();
    const std::wstring line = box.text.substr(at, end - at);
    const size_t gap = line.find(L"  ");
    const bool row = line.starts_with(L"/") && gap != std::wstring::npos;
    if (row || line.starts_with(L" ")) {  // a switch's row, or its description going on
      const size_t second = line.find_first_not_of(L' ', row ? gap : 0);
      SIZE size{};
      GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(second), &size);
      starts.push_back(size.cx);
    }
    at = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return starts;
}

// /? lists the switches in a box and ends with 0; a malformed line without /S says why over the
// same list and ends with 2. The list reads as a table in the box's font: every switch's words
// begin at the same place, to within a space (the box aligns no tabs; "/D=FOLDER" stood out).
TEST(SwitchesBox, ListsTheSwitchesAndSaysWhatIsWrong) {
  CreateDirectoryA(WorkRoot, nullptr);
  const std::string installer = std::string(WorkRoot) + "SwitchesBox.exe";
  WriteWholeFile(installer, BuildInstaller(WinePath(SZYBKI_E2E_STUB), ReadPayloadFolder(WinePath(SZYBKI_E2E_PAYLOAD)),
                                           Forgery::None));
  const struct {
    const char* arguments;
    const char* start;
    DWORD exitCode;
  } cases[] = {{"/?", "Przełączniki instalatora:\n\n/S  ", 0},
               {"/S /? /X", "Przełączniki instalatora:", 0},
               {"/X", "Nieznany przełącznik „/X”.\n\nPrzełączniki instalatora:", 2},
               {"/NODESKTOP", "Przełącznik „/NODESKTOP” działa tylko razem z /S.\n\n", 2}};
  for (const auto& c : cases) {
    InstallerSession session(installer, c.arguments);
    ASSERT_TRUE(session.Started());
    const std::optional<MessageBoxSeen> box = session.WaitForBox();
    ASSERT_TRUE(box.has_value()) << c.arguments << ": no box";
    EXPECT_EQ(box->caption, Utf8(OwnCaption));
    EXPECT_EQ(box->text.substr(0, Utf8(c.start).size()), Utf8(c.start)) << c.arguments;
    EXPECT_EQ(box->text.find(L'\t'), std::wstring::npos) << c.arguments;
    const std::vector<int> starts = SecondColumnStarts(*box);
    EXPECT_EQ(starts.size(), 11u) << c.arguments;
    if (!starts.empty()) {
      const auto [low, high] = std::minmax_element(starts.begin(), starts.end());
      std::string all;
      for (int x : starts) all += " " + std::to_string(x);
      EXPECT_LE(*high - *low, 4) << c.arguments << ": the second column at" << all << " px\n" << Narrow(box->text);
    }
    session.Answer(*box, IDOK);
    EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(c.exitCode)) << c.arguments;
  }
  DeleteFileA(installer.c_str());
}

// Memory that runs out in the stub ends it with an error box in its own words and exit code 1,
// never silently (it ended with code 3 and no message).
TEST(OutOfMemory, EndsWithABoxAndExitCode1) {
  InstallerSession session(WinePath(SZYBKI_E2E_OUT_OF_MEMORY));
  ASSERT_TRUE(session.Started());
  const std::optional<MessageBoxSeen> box = session.WaitForBox(60000);
  ASSERT_TRUE(box.has_value()) << "no box";
  EXPECT_EQ(box->caption, Utf8(OwnCaption));
  EXPECT_EQ(box->text, Utf8("Za mało pamięci, aby dokończyć instalację."));
  session.Answer(*box, IDOK);
  EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(1));
}

// The same in the unattended run: no box, exit code 3, and the log says why.
TEST(OutOfMemory, EndsTheUnattendedRunWithExitCode3AndNoBox) {
  CreateDirectoryA(WorkRoot, nullptr);
  const std::string log = std::string(WorkRoot) + "OutOfMemory.log";
  DeleteFileA(log.c_str());
  InstallerSession session(WinePath(SZYBKI_E2E_OUT_OF_MEMORY), log);
  ASSERT_TRUE(session.Started());
  bool windowSeen = false;
  EXPECT_EQ(session.WaitForExitWithoutWindows(windowSeen, 120000), std::optional<DWORD>(3));
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(LinesOf(ReadWholeFile(log)),
            (std::vector<std::string>{"błąd: Za mało pamięci, aby dokończyć instalację.", "kod wyjścia: 3"}));
  DeleteFileA(log.c_str());
}

// One file of 1.5 GiB and a little, more than a 32-bit installer could ever hold in memory at
// once, installed through the real stub: the success box, exit code 0, the file's size, and every
// byte of it. The entry is tagged, so the stub checks its CRC-32 itself before it keeps the file.
// The big files are removed afterwards.
TEST(BigFile, InstallsOneAndAHalfGibibytes) {
  constexpr int64_t Middle = int64_t{3} << 29;  // 1.5 GiB
  CreateDirectoryA(WorkRoot, nullptr);
  const std::string folder = std::string(WorkRoot) + "BigFile";
  const std::string installer = folder + ".exe";
  const std::string file = folder + "\\DUZY.BIN";
  RemoveTree(folder);
  WriteWholeFile(installer, BuildBigInstaller(WinePath(SZYBKI_E2E_STUB), "DUZY.BIN", Middle));
  {
    InstallerSession session(installer);
    ASSERT_TRUE(session.Started()) << installer;
    ASSERT_NE(session.WaitForDialog(), nullptr) << "no dialog";
    session.SetText(Edit1Id, Ansi(folder + "\\"));
    session.SetChecked(CheckBox1Id, false);
    session.SetChecked(CheckBox2Id, false);
    session.Press(Button1Id);
    const std::optional<MessageBoxSeen> box = session.WaitForBox(300000);
    ASSERT_TRUE(box.has_value()) << "no box";
    EXPECT_EQ(box->caption, Utf8(Installed));
    EXPECT_EQ(box->text, Utf8(InstalledText));
    session.Answer(*box, IDOK);
    EXPECT_EQ(session.WaitForExit(), std::optional<DWORD>(0));
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &attributes)) << file;
  const int64_t size = (int64_t{attributes.nFileSizeHigh} << 32) | attributes.nFileSizeLow;
  EXPECT_EQ(size, BigEntrySize(Middle));
  HANDLE in = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE) << file;
  std::vector<uint8_t> got(size_t{1} << 22), expected(got.size());
  int64_t at = 0;
  for (DWORD n = 0; ReadFile(in, got.data(), static_cast<DWORD>(got.size()), &n, nullptr) && n > 0; at += n) {
    BigEntryContents(Middle, at, std::span(expected).first(n));
    if (std::memcmp(got.data(), expected.data(), n) != 0) {
      ADD_FAILURE() << "the installed file differs within bytes " << at << " to " << at + n;
      break;
    }
  }
  CloseHandle(in);
  EXPECT_EQ(at, BigEntrySize(Middle));
  RemoveTree(folder);
  DeleteFileA(installer.c_str());
  EXPECT_FALSE(FileExists(file));
}

}  // namespace
}  // namespace szybki::e2e
