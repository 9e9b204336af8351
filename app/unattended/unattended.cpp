// The unattended run on Windows: the install sequence through seams that show nothing, the payload
// reader's files and the links into the log, and every end through the exit code.
#include "app/unattended/unattended.h"

#include <windows.h>

#include "app/install_seams.h"
#include "app/own_executable.h"
#include "app/program_end.h"
#include "app/program_settings.h"
#include "app/ui/common_controls.h"
#include "app/unattended/unattended_log.h"
#include "extract/payload_reader.h"
#include "format/payload_format.h"
#include "install/command_line.h"
#include "install/silent_install.h"
#include "install/texts.h"
#include "install/uninstall_plan.h"
#include "install/uninstaller_setup.h"
#include "install/user_message.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/win32/wide_text.h"
#include "shell/fatal_error.h"
#include "shell/folder_path.h"
#include "shell/shell_folders.h"
#include "shell/shortcut.h"

namespace szybki::app {
namespace {

class UnattendedSeams;

// Each file the reader puts in place, into the log.
class FileLog final : public StatusLabel {
 public:
  explicit FileLog(UnattendedSeams& seams) : seams_(seams) {}
  void ShowUnpacking(int, int) override {}
  void ShowUnpacked() override {}
  void ShowRefused() override {}
  void ShowWritten(const std::string& path) override;

 private:
  UnattendedSeams& seams_;
};

// The shell's fatal end for a link with no folder: the end with 3 instead of the box.
class NoBoxFatal final : public FatalError {
 public:
  NoBoxFatal(UnattendedSeams& seams, LinkFolder where) : seams_(seams), where_(where) {}
  void Show(const std::string& text) override;

 private:
  UnattendedSeams& seams_;
  LinkFolder where_;
};

class UnattendedSeams final : public SilentInstallSeams {
 public:
  explicit UnattendedSeams(UnattendedLog& log) : log_(log) {}
  bool IsOpticalDrive(const std::string& root) override { return IsOnOpticalDrive(root); }
  void LogFile(const std::string& path) { Log(SilentLogLine::File, path); }
  // Its error ends the run as any file-system error does (3).
  Status SetUpUninstaller(const InstallRequest& request) override { return SetUpUninstallerAfter(request, recorder_); }

 protected:
  // The folders making the target makes are noted first: a failed run removes those it left empty.
  Result<bool> ExtractFiles(const std::string& folder) override {
    folder_ = folder;
    if (!NativeFileSystem().FolderExists(folder)) made_ = 1 + MissingAbove(NativeFileSystem(), folder);
    NoMessagePump pump;
    FileLog files(*this);
    ExtractEnvironment environment{NativeFileSystem(), OwnExecutablePath(), pump, &StoredNames()};
    const UninstallerSetup setup = NativeUninstallerSetup();
    WatchForUninstaller(environment, recorder_, setup);
    return ExtractPayload(environment, PayloadOffset, folder, "", files);
  }

  // The shell does not say whether it saved the link: the file's presence does.
  Status WriteLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) override {
    NoBoxFatal fatal(*this, where);
    const ShortcutSeams seams{NativeShellLinkFactory(), NativeRegistrySource(), NativeFileSystem(), fatal,
                              texts::NoShellFolder};
    const LinkNaming naming{ProgramLinkExtension()};
    if (Status made = CreateShortcut(where, targetPath, "", linkName, seams, naming); !made) return made;
    const std::u16string saved = ShortcutPath(where, linkName, NativeRegistrySource(), naming);
    const std::wstring wide(saved.begin(), saved.end());
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const std::string path = NarrowToUtf8(wide);
      return std::unexpected(FileError(ErrorKind::Io, path + ": the shell did not save the link", path,
                                       FileAction::Write, ErrorReason::Unknown));
    }
    log_.Line(texts::LogLink + NarrowToUtf8(wide));
    return {};
  }

  void Log(SilentLogLine line, const std::string& text) override {
    static const char* const starts[] = {texts::LogFile, texts::LogLink, texts::LogFailure, texts::LogDetail,
                                         texts::LogExitCode};
    const bool isPath = line == SilentLogLine::File || line == SilentLogLine::Link;
    log_.Line(starts[static_cast<int>(line)] + (isPath ? text : NarrowToUtf8(WidenMessage(text))));
  }

  // The sentence the dialog's box would show, then the error's own message.
  void LogError(const Error& error) override {
    Error told = error;
    // Damaged data met while a file was written is the installer's fault, not the file's.
    told.path = error.kind == ErrorKind::Damaged ? "" : error.path;
    Log(SilentLogLine::Failure, UserMessage(told));
    Log(SilentLogLine::Detail, error.message);
  }

  void End(int exitCode) override {
    if (exitCode != SilentInstalled && made_ > 0) RemoveEmptyFolderAndAbove(NativeFileSystem(), folder_, made_ - 1);
    log_.Close();
    app::EndProgram(exitCode);  // the process's end, not the sequence's seam of that name
  }

 private:
  UnattendedLog& log_;
  UninstallRecorder recorder_{NativeFileSystem(), &StoredNames(), &AnsiNames()};
  std::string folder_;
  int made_ = 0;  // the target and the folders above it that were not there before the run
};

void FileLog::ShowWritten(const std::string& path) { seams_.LogFile(path); }

void NoBoxFatal::Show(const std::string&) {
  seams_.EndWithFailure(texts::NoShellFolderLogged[where_ == LinkFolder::Desktop ? 1 : 0]);
}

// The proposed folder, as the dialog proposes it, or the one of /D=, with its trailing backslash.
std::string TargetFolder(const InstallerCommandLine& line) {
  if (!line.folder.empty()) return WithTrailingBackslash(line.folder);
  return GetProgramFilesDir() + ProgramSettings().folder + "\\";
}

[[noreturn]] void InstallUnattended(const InstallerCommandLine& line) {
  unattendedRun = true;
  UnattendedLog log;
  if (!line.logFile.empty() && !log.Open(line.logFile)) EndProgram(SilentFailed);
  const InstallerSettings& settings = ProgramSettings();
  const InstallTexts sequenceTexts{texts::FolderMissing, texts::CdRomRefused,  texts::NotRecognised,
                                   texts::Installed,     settings.exe.c_str(), settings.title.c_str()};
  UnattendedSeams seams(log);
  RunInstall({TargetFolder(line), line.programsMenuLink, line.desktopLink, settings.uninstaller}, sequenceTexts, seams);
  EndProgram(SilentFailed);  // not reached: every end of the sequence ends the process
}

// Copies `text` into `out` (`room` characters), each tab replaced by spaces up to `column` pixels
// of its line in the font selected into `dc` (by one space at least; none with `column` 0).
// Returns the width of the widest text before a tab.
int LayOutRows(HDC dc, const wchar_t* text, int column, wchar_t* out, int room) {
  int n = 0, lineStart = 0, widest = 0;
  auto width = [&] {
    SIZE size{};
    GetTextExtentPoint32W(dc, out + lineStart, n - lineStart, &size);
    return static_cast<int>(size.cx);
  };
  for (; *text != L'\0' && n < room - 1; ++text) {
    if (*text != L'\t') {
      out[n++] = *text;
      if (*text == L'\n') lineStart = n;
      continue;
    }
    if (width() > widest) widest = width();
    do out[n++] = L' ';
    while (n < room - 1 && width() < column);
  }
  out[n] = L'\0';
  return widest;
}

// A message box does not align tabs: the rows "SWITCH<tab>what it does" become a table in the
// box's own font, each row's words starting two spaces past the widest switch.
void ShowAsTable(const std::wstring& text, UINT icon) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t table[2048];
  SIZE space{};
  GetTextExtentPoint32W(dc, L"  ", 2, &space);
  LayOutRows(dc, text.c_str(), LayOutRows(dc, text.c_str(), 0, table, 2048) + space.cx, table, 2048);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  MessageBoxW(nullptr, table, WidenUtf8(texts::ErrorCaption).c_str(), MB_OK | icon);
}

// With the themed common controls the manifest asks for, as the dialog's boxes have them.
void ShowSwitches(const std::string& reason, UINT icon) {
  InitStandardControls();
  const std::string text = reason.empty() ? texts::Switches : reason + "\n\n" + texts::Switches;
  ShowAsTable(WidenUtf8(text), icon);
}

std::string ReasonOf(CommandLineFault fault, const std::string& word) {
  const char* const* sentence = texts::CommandLineFaults[static_cast<int>(fault)];
  return std::string(sentence[0]) + (sentence[1][0] != '\0' ? word + sentence[1] : "");
}

// The command line after the program's own name (in quotes, or up to the first blank), as Windows
// gives it, in UTF-8: /D= and /LOG= may name folders in letters of any code page. False when it
// holds a lone surrogate, which names no file.
bool ArgumentsOfCommandLine(std::string& arguments) {
  const wchar_t* at = GetCommandLineW();
  if (*at == L'"') {
    for (++at; *at != L'\0' && *at != L'"'; ++at) {
    }
    if (*at == L'"') ++at;
  } else {
    while (*at != L'\0' && *at != L' ' && *at != L'\t') ++at;
  }
  const std::wstring wide(at);
  arguments = NarrowToUtf8(wide);
  return WidenUtf8(arguments) == wide;
}

}  // namespace

// The parsed line is only read, never replaced: an expected's assignment across its two states
// costs the stub more than these few branches.
void RunCommandLine() {
  std::string arguments;
  const bool exact = ArgumentsOfCommandLine(arguments);
  const std::expected<InstallerCommandLine, CommandLineError> line = ParseInstallerCommandLine(arguments);
  if (exact && line) {
    if (line->ShowsDialog()) return;
    if (line->help) {
      ShowSwitches("", MB_ICONINFORMATION);
      EndProgram(0);
    }
    InstallUnattended(*line);
  }
  const bool silent = line ? line->silent : line.error().silent;
  if (!silent) {
    ShowSwitches(
        exact ? ReasonOf(line.error().fault, line.error().word) : ReasonOf(CommandLineFault::Unconvertible, ""),
        MB_ICONERROR);
  }
  EndProgram(SilentRefused);
}

}  // namespace szybki::app
