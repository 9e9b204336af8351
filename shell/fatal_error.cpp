// ShowFatalError over the platform's message box and immediate process end.
#include "shell/fatal_error.h"

#include "platform/message_box.h"

namespace szybki {

void ShowFatalError(const std::string& text, const std::string& caption) {
  ShowMessageBox(text, caption, MessageIcon::Error);
  ExitProcessAtOnce(0);
}

}  // namespace szybki
