// The unattended run's log (/LOG=FILE): one UTF-8 line per file and link written and the reason a
// run fails, ending with the exit code. Each line is written through at once, so the log is whole
// however the run ends.
#pragma once

#include <windows.h>

#include <string>

namespace szybki::app {

class UnattendedLog {
 public:
  UnattendedLog() = default;
  UnattendedLog(const UnattendedLog&) = delete;
  UnattendedLog& operator=(const UnattendedLog&) = delete;
  ~UnattendedLog() { Close(); }

  // Creates the file, or empties the one of that name. Refused, false: a folder, a link or a
  // junction at that name, a file with other names (hard links, whose bytes it would spoil), or
  // anything that is not a file on a disk (a device, a pipe). The path is the user's, ANSI.
  bool Open(const std::string& path);
  // Nothing happens without an open log.
  void Line(const std::string& utf8);
  void Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// The open log's handle, for the out-of-memory end, which may not allocate; INVALID_HANDLE_VALUE
// without a log.
extern HANDLE unattendedLogFile;
// Set once the unattended run begins: memory that runs out then ends the process with exit code
// 3 and the log's last lines instead of a box.
extern bool unattendedRun;

}  // namespace szybki::app
