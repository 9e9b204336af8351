// Message boxes with no owner window, for the program's own texts (UTF-8, shown through the W
// functions so the Polish letters read right on every code page), and the immediate end that
// follows a fatal box.
#pragma once

#include <string>

namespace szybki {

enum class MessageIcon { Information, Warning, Error };

// A modal box with only an OK button; returns when it is dismissed. On POSIX the caption and text
// go to standard error.
void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon);

// Ends the process at once with the exit code, without the run time's termination steps (no
// static destructors, no atexit handlers, COM left as it is).
[[noreturn]] void ExitProcessAtOnce(unsigned exitCode);

}  // namespace szybki
