// Odinstaluj.exe's start-up: DLLs from the system folder only, then the uninstaller, which ends
// the process (app/uninstaller.h).
#include <windows.h>

#include "app/uninstaller/uninstaller.h"
#include "platform/win32/dll_search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  szybki::RestrictDllSearchToSystem();
  szybki::app::RunUninstaller();
}
