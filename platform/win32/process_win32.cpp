#include <windows.h>

#include "platform/process.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

// One argument as the C run time's parser reads it back: quoted, backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

Result<int> RunProgram(const std::vector<std::string>& words) {
  if (words.empty()) return Fail(ErrorKind::Usage, "no program to run");
  std::wstring line;
  for (const std::string& word : words) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, WidenUtf8(word));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return Fail(ErrorKind::Io, words[0] + ": could not be started (error " + std::to_string(GetLastError()) + ")");
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace szybki
