// The common-controls functions the dialog uses, taken from comctl32 at run time. comctl32 is not
// one of the DLLs Windows always loads from the system folder, and it loads others (uxtheme.dll)
// while it starts, so importing it statically would let copies planted beside the installer load
// before the installer's first line runs.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace szybki::app {

// InitCommonControlsEx for the standard classes; false when comctl32 cannot be loaded.
bool InitStandardControls();
// SetWindowSubclass with no id or data.
bool SubclassControl(HWND window, SUBCLASSPROC procedure);
// DefSubclassProc.
LRESULT DefaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace szybki::app
