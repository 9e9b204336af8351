// MessageBoxW with the dialog's captions and icons.
#include "app/message_boxes.h"

#include "app/program_settings.h"
#include "install/texts.h"
#include "install/user_message.h"
#include "platform/message_box.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

void Show(HWND owner, const std::wstring& text, const char* caption, UINT icon) {
  MessageBoxW(owner, text.c_str(), WidenUtf8(caption).c_str(), MB_OK | icon);
}

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace

void ShowInstalledBox(const std::string& text) {
  ShowMessageBox(text, texts::InstalledCaption, MessageIcon::Information);
}

void ShowFailureBox(const std::string& text) { ShowMessageBox(text, texts::FailureCaption, MessageIcon::Error); }

void ShowFatalBox(const std::string& text) { ShowMessageBox(text, texts::FatalCaption, MessageIcon::Error); }

void ShowErrorBox(HWND owner, const std::string& text) {
  Show(owner, WidenMessage(text), texts::ErrorCaption, MB_ICONERROR);
}

// Paths are in the ANSI code page; the sentence reads them as UTF-8.
void ShowErrorBox(HWND owner, const Error& error) {
  Error shown = error;
  shown.path = Utf8Of(WidenAnsi(error.path));
  const std::string example = Utf8Of(WidenAnsi(texts::FallbackProgramFiles + ProgramFolderPart()));
  Show(owner, WidenUtf8(UserMessage(shown, example)), texts::ErrorCaption, MB_ICONERROR);
}

void ShowWarningBox(HWND owner, const std::string& text) {
  Show(owner, WidenUtf8(text), texts::ErrorCaption, MB_ICONWARNING);
}

}  // namespace szybki::app
