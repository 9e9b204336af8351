// The uninstaller's two runs over Win32: the question and the final box, the removal, and the
// hand-over of its own file to a copy of itself in the temporary folder. Plain character buffers
// rather than std::string here: the installer stub counts its bytes.
#include "app/uninstaller/uninstaller.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "format/payload_format.h"
#include "format/uninstall_list.h"
#include "format/uninstaller_image.h"
#include "install/texts.h"
#include "install/uninstall_plan.h"
#include "install/uninstaller_command.h"
#include "install/uninstaller_setup.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/win32/wide_text.h"
#include "shell/shell_folders.h"

namespace szybki::app {
namespace {

constexpr unsigned Removed = 0, Declined = 1, Refused = 2, NotAllRemoved = 3;

// A box's text, put together from our UTF-8 texts and the list's names (UTF-8 too); cut at its
// end rather than grown without bound.
class BoxText {
 public:
  BoxText& Add(const char* text, UINT codePage) {
    const int room = static_cast<int>(sizeof text_ / sizeof text_[0]) - length_ - 1;
    if (room > 0) length_ += MultiByteToWideChar(codePage, 0, text, -1, text_ + length_, room) - 1;
    if (length_ < 0) length_ = 0;
    text_[length_] = L'\0';
    return *this;
  }
  BoxText& Ours(const char* text) { return Add(text, CP_UTF8); }
  BoxText& Listed(const std::string& text) { return Add(text.c_str(), CP_UTF8); }
  int Show(const char* caption, UINT style) {
    wchar_t wideCaption[64];
    MultiByteToWideChar(CP_UTF8, 0, caption, -1, wideCaption, 64);
    return MessageBoxW(nullptr, text_, wideCaption, style | MB_SETFOREGROUND);
  }

 private:
  wchar_t text_[8192] = {};
  int length_ = 0;
};

// The uninstaller's own path and the temporary folder ("" when Windows knows none). On the stack,
// as the box's text: buffers at namespace scope would take their bytes in the stub's file.
// Wide: either may hold letters of any code page.
struct Places {
  wchar_t self[MAX_PATH + 1];
  wchar_t folder[MAX_PATH + 1];  // the install folder, where the list is, ending with "\"
  wchar_t temp[MAX_PATH + 1];
};

bool UserAgrees(const UninstallList& list) {
  BoxText box;
  box.Ours(texts::UninstallAskBefore).Listed(list.title).Ours(texts::UninstallAskAfter);
  return box.Show(texts::UninstallCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowOutcome(const UninstallList& list, const UninstallOutcome& outcome) {
  BoxText box;
  box.Ours(texts::UninstalledBefore).Listed(list.title).Ours(texts::UninstalledAfter);
  if (!outcome.kept.empty()) box.Ours("\n\n").Ours(texts::UninstallKept);
  for (const std::string& path : outcome.kept) box.Ours("\n").Listed(path);
  if (!outcome.errors.empty()) box.Ours("\n\n").Ours(texts::UninstallNotAll);
  for (const std::string& error : outcome.errors) box.Ours("\n").Listed(error);
  const bool clean = outcome.errors.empty();
  box.Show(clean ? texts::UninstalledCaption : texts::UninstallCaption, clean ? MB_ICONINFORMATION : MB_ICONWARNING);
}

// A copy of this file in the temporary folder under a name of its own, never one found there.
bool CopyToTemporaryFolder(const Places& at, wchar_t (&copy)[MAX_PATH + 40]) {
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    wsprintfW(copy, L"%sOdinstaluj.%lx%x.exe", at.temp, GetCurrentProcessId() ^ GetTickCount(), attempt);
    if (CopyFileW(at.self, copy, TRUE)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

// Starts the second run from a copy that Windows deletes once the last handle on it, the one the
// second run inherits, closes at its end.
bool StartSecondRun(const Places& at) {
  wchar_t copy[MAX_PATH + 40];
  if (at.temp[0] == L'\0' || !CopyToTemporaryFolder(at, copy)) return false;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE deleteOnClose = CreateFileW(copy, DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (deleteOnClose == INVALID_HANDLE_VALUE) {
    DeleteFileW(copy);
    return false;
  }
  HANDLE me = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me, SYNCHRONIZE, TRUE, 0);
  wchar_t command[3 * MAX_PATH + 64];
  wsprintfW(command, L"\"%s\" %S%lx %s", copy, SecondRunSwitch.data(),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(me)), at.folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      me != nullptr && CreateProcessW(copy, command, nullptr, nullptr, TRUE, 0, nullptr, at.temp, &startup, &process);
  if (me) CloseHandle(me);
  CloseHandle(deleteOnClose);  // the second run holds its own; without one, the copy goes now
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The same command line again, with an administrator's rights; nothing when it cannot be asked.
void RunElevatedInstead(const Places& at) {
  // The switches are ASCII (only /S and the second run's pass the parser).
  const std::string line = NarrowToUtf8(GetCommandLineW());
  const std::string arguments(ArgumentsOf(line));
  wchar_t parameters[256];
  MultiByteToWideChar(CP_UTF8, 0, arguments.c_str(), -1, parameters, 256);
  parameters[255] = L'\0';
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS;
  run.lpVerb = L"runas";
  run.lpFile = at.self;
  run.lpParameters = parameters;
  run.lpDirectory = at.temp;
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run)) {
    if (GetLastError() == ERROR_CANCELLED) ExitProcess(Declined);
    return;
  }
  DWORD code = NotAllRemoved;
  WaitForSingleObject(run.hProcess, INFINITE);
  GetExitCodeProcess(run.hProcess, &code);
  ExitProcess(code);
}

[[noreturn]] void RunFirst(const Places& at, const UninstallList& list, bool silent) {
  if (list.root == UninstallRoot::LocalMachine && !RunsElevated()) RunElevatedInstead(at);
  if (!silent && !UserAgrees(list)) ExitProcess(Declined);
  const UninstallOutcome outcome = RemoveInstalled(list, NativeFileSystem(), NativeRegistrySource());
  // After an error Odinstaluj.exe stays, with the program's entry, for a second try. Without a
  // second run (no temporary folder, no room there) it stays too: asking Windows to remove it at
  // the next start needs an administrator's rights, which this run may not have.
  if (outcome.errors.empty()) (void)StartSecondRun(at);
  if (!silent) ShowOutcome(list, outcome);
  ExitProcess(outcome.errors.empty() ? Removed : NotAllRemoved);
}

// The first run's file can be removed once its process is gone; Windows may take a moment longer
// to let go of the file.
[[noreturn]] void RunSecond(const UninstallList& list, uint64_t firstRun) {
  HANDLE first = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(firstRun));
  WaitForSingleObject(first, INFINITE);
  CloseHandle(first);
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (RemoveUninstallerAndFolders(list, NativeFileSystem()).errors.empty()) break;
    Sleep(100);
  }
  ExitProcess(Removed);
}

// A list that names anything an install could not have written (a forged one) is refused as
// damaged, before anything is removed.
bool ListIsInPlace(const UninstallList& list) {
  const std::string linkFolders[] = {GetShellFolder(sfStartMenu), GetShellFolder(sfPrograms),
                                     GetShellFolder(sfDesktop)};
  return ListStaysInPlace(list, linkFolders);
}

}  // namespace

// With UAC, the administrators' group counts only in an elevated token: what IsUserAnAdmin asks.
bool RunsElevated() { return IsUserAnAdmin() != FALSE; }

// The list beside the program in the first run, in the folder the first run names in the second.
Result<bool> ReadListIn(const std::string& folder, UninstallList& list) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(folder + UninstallListName);
  if (!file) return false;
  return ReadUninstallList(**file, 0, list);
}

void RunUninstaller() {
  Places at{};
  GetModuleFileNameW(nullptr, at.self, MAX_PATH);
  // In UTF-8 from the line's UTF-16: the second run's folder may hold letters of any code page.
  const std::string line = NarrowToUtf8(GetCommandLineW());
  const UninstallerCommand command = ParseUninstallerCommand(ArgumentsOf(line));
  std::string folder = NarrowToUtf8(at.self);
  if (command.firstRun != 0)
    folder = command.folder;
  else
    folder.erase(folder.rfind('\\') + 1);
  lstrcpynW(at.folder, WidenUtf8(folder).c_str(), MAX_PATH + 1);
  UninstallList list;
  Result<bool> found = ReadListIn(folder, list);
  // The second run removes only the folder whose list names it.
  if (found && *found && command.firstRun != 0 && list.folder != folder) found = false;
  // Out of the program's folders, so that none of them is held as the current folder.
  const DWORD n = GetTempPathW(MAX_PATH, at.temp);
  if (n == 0 || n > MAX_PATH) at.temp[0] = L'\0';
  if (at.temp[0] != L'\0') SetCurrentDirectoryW(at.temp);
  const bool damaged = !found || !*found || !ListIsInPlace(list);
  if (damaged || !command.valid) {
    if (!command.silent && command.firstRun == 0) {  // the second run works unseen
      BoxText box;
      box.Ours(damaged ? texts::UninstallListDamaged : texts::UninstallUsage)
          .Show(texts::UninstallCaption, MB_ICONERROR);
    }
    ExitProcess(Refused);
  }
  if (command.firstRun != 0) RunSecond(list, command.firstRun);
  RunFirst(at, list, command.silent);
}

}  // namespace szybki::app
