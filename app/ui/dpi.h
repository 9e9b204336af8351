// The screen's density for the dialog. The installer declares itself per-monitor DPI aware (its
// manifest), so Windows leaves scaling to it; the calls that tell a window's own density came
// with Windows 10 and are looked up at run time, with the screen's density where they are missing.
#pragma once

#include <windows.h>

namespace szybki::app {

// The density a new window on the main screen gets.
int SystemDpi();
// The density of the screen the window is on.
int WindowDpi(HWND window);
// AdjustWindowRectEx with the frame of that density.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

}  // namespace szybki::app
