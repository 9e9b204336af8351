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

}  // namespace

void ShowInstalledBox(const std::string& text) {
  ShowMessageBox(text, texts::InstalledCaption, MessageIcon::Information);
}

void ShowFailureBox(const std::string& text) { ShowMessageBox(text, texts::FailureCaption, MessageIcon::Error); }

void ShowFatalBox(const std::string& text) { ShowMessageBox(text, texts::FatalCaption, MessageIcon::Error); }

void ShowErrorBox(HWND owner, const std::string& text) {
  Show(owner, WidenMessage(text), texts::ErrorCaption, MB_ICONERROR);
}

// Paths are UTF-8, as the sentence is.
void ShowErrorBox(HWND owner, const Error& error) {
  const std::string example = texts::FallbackProgramFiles + ProgramFolderPart();
  Show(owner, WidenUtf8(UserMessage(error, example)), texts::ErrorCaption, MB_ICONERROR);
}

void ShowWarningBox(HWND owner, const std::string& text) {
  Show(owner, WidenUtf8(text), texts::ErrorCaption, MB_ICONWARNING);
}

}  // namespace szybki::app
