// Without a desktop a message box becomes a line on standard error; the immediate end is _exit.
#include <unistd.h>

#include <cstdio>

#include "platform/message_box.h"

namespace szybki {

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon) {
  std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
}

void ExitProcessAtOnce(unsigned exitCode) { _exit(static_cast<int>(exitCode)); }

}  // namespace szybki
