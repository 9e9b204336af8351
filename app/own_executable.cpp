#include "app/own_executable.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace szybki::app {

std::string OwnExecutablePath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return NarrowToUtf8(std::wstring(path, n));
}

}  // namespace szybki::app
