// The install sequence that Install runs: the folder check, the optical-drive refusal, the
// extraction, the links and the box of each way it ends. Everything it reaches outside itself is
// behind InstallSeams, so the order of calls and every ending are tested without Windows; the
// dialog gathers its state into an InstallRequest and supplies the Win32 seams.
#pragma once

#include <string>

#include "platform/error.h"
#include "shell/shortcut.h"

namespace szybki {

// What the dialog holds when Install is pressed. Paths in the ANSI code page.
struct InstallRequest {
  std::string folder;  // the target folder with its trailing backslash; "" when none was typed
  bool programsMenuLink = false;
  bool desktopLink = false;
  bool uninstaller = false;  // the packager asked for Odinstaluj.exe and the entry in the list of programs
};

// The texts the sequence shows (UTF-8, the installer's own) and the installed program's names
// (ANSI), all owned by the caller.
struct InstallTexts {
  const char* folderMissing;  // Install pressed with an empty folder
  const char* cdRomRefused;   // the folder is on an optical drive
  const char* notRecognised;  // the archive's header was not recognised
  const char* installed;      // every file and link is written
  const char* programExe;     // the links' target, in the target folder
  const char* programTitle;   // the links' name
};

// The boxes the sequence shows with a text of its own, each with the caption, icon and owner the
// caller gives it.
enum class InstallBox {
  Warning,    // a hint over the dialog, which stays open
  Installed,  // no owner: the installation is complete
  Failure,    // no owner: the archive is not recognised; the process then ends at once
  Fatal,      // no owner: the installation cannot go on; the process then ends at once
};

// The real ends never return; a test's do, and the sequence then returns at once.
class InstallSeams {
 public:
  virtual ~InstallSeams() = default;
  // Whether a root directory ("C:\", "\\srv\pub\"; "" for the current directory's drive) is on an
  // optical drive.
  virtual bool IsOpticalDrive(const std::string& root) = 0;
  // Unpacks the payload below the folder (true), or finds no archive it recognises (false).
  virtual Result<bool> Extract(const std::string& folder) = 0;
  // Whether the window was asked to close while Extract ran.
  virtual bool CloseRequested() = 0;
  virtual Status CreateLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) = 0;
  // After every file and link: writes the uninstaller into the folder and registers the program.
  virtual Status SetUpUninstaller(const InstallRequest& request) = 0;
  virtual void Show(InstallBox box, const std::string& text) = 0;
  // An error over the dialog, which stays open; the caller words it for the user.
  virtual void ShowError(const Error& error) = 0;
  // Closes the dialog, which ends the program normally with exit code 0.
  virtual void Close() = 0;
  // The end with the run time's termination steps (static destructors, COM released).
  virtual void EndProgram(int exitCode) = 0;
  // The end at once, with none of those steps, as after a failure or fatal box.
  virtual void ExitAtOnce(unsigned exitCode) = 0;
};

void RunInstall(const InstallRequest& request, const InstallTexts& texts, InstallSeams& seams);

}  // namespace szybki
