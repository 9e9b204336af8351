// The dialog's message boxes. Texts are UTF-8 (ours) or may carry ANSI names (errors).
#pragma once

#include <windows.h>

#include <string>

#include "platform/error.h"

namespace szybki::app {

// No owner, caption "Zainstalowałem!", information icon; returns when dismissed.
void ShowInstalledBox(const std::string& text);

// No owner, caption "Nie udało się!", error icon; the install sequence then ends the process.
void ShowFailureBox(const std::string& text);

// No owner, caption "Błąd!", error icon; the install sequence then ends the process.
void ShowFatalBox(const std::string& text);

// An error that the dialog survives: shown over the dialog, which stays open.
void ShowErrorBox(HWND owner, const std::string& text);
// The same for an error of the core, in the user's words (install/user_message.h).
void ShowErrorBox(HWND owner, const Error& error);

// A hint to the user, over the dialog.
void ShowWarningBox(HWND owner, const std::string& text);

}  // namespace szybki::app
