// MessageBoxW with no owner and OK only; ExitProcess for the immediate end.
#include <windows.h>

#include "platform/message_box.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

UINT IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MB_ICONINFORMATION;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      break;
  }
  return MB_ICONERROR;
}

}  // namespace

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
  MessageBoxW(nullptr, WidenUtf8(text).c_str(), WidenUtf8(caption).c_str(), MB_OK | IconFlag(icon));
}

void ExitProcessAtOnce(unsigned exitCode) { ExitProcess(exitCode); }

}  // namespace szybki
