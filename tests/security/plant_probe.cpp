// plant_probe [--defended] NAME.dll...: loads each DLL by its bare name, as Windows' own DLLs do,
// and prints the path each was loaded under. With --defended it first restricts the DLL search as
// the installer does at start-up. Without it, it shows that copies planted beside it do load (the
// copies leave markers), so the planting test that finds none loaded by the installer is not
// vacuous.
#include <windows.h>

#include <cwchar>

#include "platform/win32/dll_search.h"

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  if (argc > 1 && std::wcscmp(argv[1], L"--defended") == 0) {
    szybki::RestrictDllSearchToSystem();
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    wchar_t from[MAX_PATH] = L"(not loaded)";
    if (HMODULE module = LoadLibraryW(argv[i])) GetModuleFileNameW(module, from, MAX_PATH);
    std::wprintf(L"%ls: %ls\n", argv[i], from);
  }
  return 0;
}
