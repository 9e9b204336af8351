// The Windows console: the wide command line, and UTF-16 through WriteConsoleW, which shows every
// letter whatever the console's code page; redirected output is converted to that code page, as
// the console's own programs write it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

HANDLE HandleOf(ConsoleStream stream) {
  return GetStdHandle(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// The code page the console shows bytes in; without a console, the OEM code page it would have.
UINT OutputCodePage() {
  const UINT codePage = GetConsoleOutputCP();
  return codePage != 0 ? codePage : GetOEMCP();
}

std::string InCodePage(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const DWORD flags =
      codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;  // "?" for a letter the code page lacks, not a look-alike
  const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return arguments;
}

void WriteConsoleText(ConsoleStream stream, std::string_view utf8) {
  FILE* file = stream == ConsoleStream::Out ? stdout : stderr;
  std::fflush(file);
  const std::wstring wide = WidenUtf8(std::string(utf8));
  HANDLE handle = HandleOf(stream);
  if (IsConsole(handle)) {
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = InCodePage(wide, OutputCodePage());
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
}

bool IsTerminal(ConsoleStream stream) { return IsConsole(HandleOf(stream)); }

}  // namespace szybki
