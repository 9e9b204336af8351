// The log file, opened the way a log of the user's naming should be: never through a link at its
// name, never into a device, and never by emptying a file that other names share.
#include "app/unattended/unattended_log.h"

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

// Opened without emptying it, and without following a link at the name (the link itself would
// be opened, and refused); emptied only once it is known to be a plain file of its own.
bool UnattendedLog::Open(const std::string& path) {
  Close();
  const std::wstring wide = WidenUtf8(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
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
