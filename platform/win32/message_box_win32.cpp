// MessageBoxW with no owner and OK only; ExitProcess for the immediate end.
#include <windows.h>

#include "platform/message_box.h"

namespace szybki {
namespace {

std::wstring WidenUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

UINT IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return MB_ICONINFORMATION;
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::Error: break;
  }
  return MB_ICONERROR;
}

}  // namespace

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
  MessageBoxW(nullptr, WidenUtf8(text).c_str(), WidenUtf8(caption).c_str(), MB_OK | IconFlag(icon));
}

void ExitProcessAtOnce(unsigned exitCode) { ExitProcess(exitCode); }

}  // namespace szybki
