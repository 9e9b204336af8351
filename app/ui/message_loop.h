// The application's message loop, and the pass over pending messages that lets the dialog
// repaint while the payload is unpacked. Both give the dialog's keys (Tab, Enter) to
// IsDialogMessage.
#pragma once

#include <windows.h>

namespace szybki::app {

// Runs until WM_QUIT and returns its exit code.
int RunMessageLoop(HWND dialog);

// Handles every message already queued. A WM_QUIT met here is put back for RunMessageLoop.
void ProcessPendingMessages(HWND dialog);

}  // namespace szybki::app
