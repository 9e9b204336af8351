// Odinstaluj.exe's start-up: DLLs from the system folder only, then the uninstaller, which ends
// the process (app/uninstaller.h).
#include <windows.h>

#include "app/dll_search.h"
#include "app/uninstaller/uninstaller.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  szybki::app::RestrictDllSearchToSystem();
  szybki::app::RunUninstaller();
}
