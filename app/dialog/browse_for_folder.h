// The shell's folder picker, starting at the desktop.
#pragma once

#include <windows.h>

#include <string>

namespace szybki::app {

// The chosen folder's path in the ANSI code page, as the shell gives it; empty when the user
// cancels or picks something that is not a folder on disk.
std::string BrowseForFolder(HWND owner, const std::wstring& title);

}  // namespace szybki::app
