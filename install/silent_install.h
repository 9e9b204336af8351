// The unattended run's side of the install sequence: the same RunInstall as the dialog, through
// seams that show nothing. Where the dialog would show a box, the run writes the reason into its
// log and ends with an exit code that tells the administrator's script what happened:
//
//   0  installed: every file and every link asked for is written
//   1  damaged data (as the dialog: the archive's compressed data is inconsistent)
//   2  refused: a target on an optical drive, an unsafe or unrecognised archive, a malformed
//      command line (or a folder that is not an absolute path); nothing was written
//   3  a file-system or shell error (a file held open or read-only, a full disk, no folder for a
//      link, the log that cannot be written, memory run out); the files written before it stay
//
// Portable: the Win32 side supplies the drive type, the extraction, the links, the log and the end.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "install/install_sequence.h"
#include "platform/decimal.h"

namespace szybki {

enum SilentExitCode : int {
  SilentInstalled = 0,
  SilentDamaged = 1,
  SilentRefused = 2,
  SilentFailed = 3,
};

// The code of a run that ends with this error.
SilentExitCode SilentExitCodeOf(const Error& error);
// The code of a run that ends where the dialog shows this box; 0 only for the success box.
SilentExitCode SilentExitCodeOf(InstallBox box);

// What the log is told, one line each.
enum class SilentLogLine {
  File,      // a file of the payload is in place: its path
  Link,      // a link was written: its path
  Failure,   // why the run ends: the text of the box or the error's sentence for the user
  Detail,    // the error's own message, for whoever looks closer
  ExitCode,  // the last line: the exit code
};

class SilentInstallSeams : public InstallSeams {
 public:
  // Extract and CreateLink remember their error, so the end it leads to can log why.
  Result<bool> Extract(const std::string& folder) final;
  Status CreateLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) final;
  bool CloseRequested() final { return false; }
  void Show(InstallBox box, const std::string& text) final;
  void ShowError(const Error& error) final;
  // Closing the dialog: the success.
  void Close() final;
  void EndProgram(int exitCode) final;
  void ExitAtOnce(unsigned exitCode) final;

  // A failure the run cannot go on from, outside the sequence (the shell's fatal end): logged, then
  // the end with 3.
  void EndWithFailure(const std::string& reason);

 protected:
  virtual Result<bool> ExtractFiles(const std::string& folder) = 0;
  virtual Status WriteLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) = 0;
  // `text`: a path in the ANSI code page for File and Link; for Failure and Detail, UTF-8 words
  // that may hold ANSI names; for ExitCode the number.
  virtual void Log(SilentLogLine line, const std::string& text) = 0;
  // The Failure line of an error (in the user's words) and its Detail line.
  virtual void LogError(const Error& error) = 0;
  // The end of the process with this code; a test's returns.
  virtual void End(int exitCode) = 0;

 private:
  void EndWith(int exitCode);
  void EndWithError(const Error& error, int exitCode);

  std::optional<Error> lastError_;
  bool written_ = false;  // the payload is on disk: no ending may say that nothing was written
  bool ended_ = false;
};

// The sequence calls one end per run; anything after it (only a test's ends return) is ignored.
// Inline, with no key function, so tests built with RTTI may derive from it too.
inline Result<bool> SilentInstallSeams::Extract(const std::string& folder) {
  Result<bool> extracted = ExtractFiles(folder);
  if (!extracted) lastError_ = extracted.error();
  written_ = extracted && *extracted;
  return extracted;
}

inline Status SilentInstallSeams::CreateLink(LinkFolder where, const std::string& targetPath,
                                             const std::string& linkName) {
  Status written = WriteLink(where, targetPath, linkName);
  if (!written) lastError_ = written.error();
  return written;
}

// The success box becomes nothing: Close follows it. Every other box ends the run, refused.
inline void SilentInstallSeams::Show(InstallBox box, const std::string& text) {
  const SilentExitCode code = SilentExitCodeOf(box);
  if (code == SilentInstalled || ended_) return;
  Log(SilentLogLine::Failure, text);
  EndWith(code);
}

// A refusal (2) promises that nothing was written; once the payload is, a refused step (the
// uninstaller's list beyond what its format carries) is a failure with the files left (3).
inline void SilentInstallSeams::ShowError(const Error& error) {
  const SilentExitCode code = SilentExitCodeOf(error);
  EndWithError(error, written_ && code == SilentRefused ? SilentFailed : code);
}

inline void SilentInstallSeams::Close() { EndWith(SilentInstalled); }

// The sequence ends so only for damaged data, whose error Extract kept.
inline void SilentInstallSeams::EndProgram(int exitCode) {
  if (lastError_ && !ended_) return EndWithError(*lastError_, exitCode);
  EndWith(exitCode);
}

// Only after a box, whose Show already ended the run.
inline void SilentInstallSeams::ExitAtOnce(unsigned exitCode) { EndWith(static_cast<int>(exitCode)); }

inline void SilentInstallSeams::EndWithFailure(const std::string& reason) {
  if (ended_) return;
  Log(SilentLogLine::Failure, reason);
  EndWith(SilentFailed);
}

inline void SilentInstallSeams::EndWith(int exitCode) {
  if (ended_) return;
  ended_ = true;
  Log(SilentLogLine::ExitCode, Decimal(exitCode));
  End(exitCode);
}

inline void SilentInstallSeams::EndWithError(const Error& error, int exitCode) {
  if (ended_) return;
  LogError(error);
  EndWith(exitCode);
}

}  // namespace szybki
