#include "app/own_executable.h"

#include <windows.h>

namespace szybki::app {

std::string OwnExecutablePath() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

}  // namespace szybki::app
