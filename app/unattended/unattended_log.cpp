// The log file, opened the way a log of the user's naming should be: never through a link at its
// name, never into a device, and never by emptying a file that other names share.
#include "app/unattended/unattended_log.h"

#include "platform/win32/open_as_itself.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return false;
  const DWORD odd = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (info.dwFileAttributes & odd) == 0 && info.nNumberOfLinks == 1;
}

}  // namespace

// Opened as itself (a link at the name is refused, its target never opened nor made) without
// emptying it; emptied only once it is known to be a plain file of its own.
bool UnattendedLog::Open(const std::string& path) {
  Close();
  const OpenedPath opened = OpenAsItself(WidenUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                         OpenDisposition::ExistingOrNew);
  if (opened.as != OpenedAs::Itself) return false;
  HANDLE file = opened.handle;
  if (!IsPlainFile(file) || !SetEndOfFile(file)) {
    CloseHandle(file);
    return false;
  }
  file_ = file;
  unattendedLogFile = file;
  return true;
}

void UnattendedLog::Line(const std::string& utf8) {
  if (!IsOpen()) return;
  const std::string line = utf8 + "\r\n";
  DWORD written = 0;
  WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void UnattendedLog::Close() {
  if (!IsOpen()) return;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  unattendedLogFile = INVALID_HANDLE_VALUE;
}

}  // namespace szybki::app
