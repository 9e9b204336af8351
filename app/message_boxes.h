// The dialog's message boxes. Texts are UTF-8 (ours) or may carry ANSI names (errors).
#pragma once

#include <windows.h>

#include <string>

#include "platform/error.h"

namespace szybki::app {

// No owner, caption "Zainstalowałem!", information icon; returns when dismissed.
void ShowInstalledBox(const std::string& text);

// No owner, caption "Nie udało się!", error icon; then the process ends at once with code 0,
// without the run time's termination steps.
[[noreturn]] void ShowFailureAndExit(const std::string& text);

// An error that the dialog survives: shown over the dialog, which stays open.
void ShowErrorBox(HWND owner, const std::string& text);
// The same for an error of the core, in the user's words (app/user_message.h).
void ShowErrorBox(HWND owner, const Error& error);

// A hint to the user, over the dialog.
void ShowWarningBox(HWND owner, const std::string& text);

}  // namespace szybki::app
