// Where the installer takes DLLs from: the Windows system folder only. Installers are run from
// Downloads folders full of other files, and Windows looks for a DLL in the program's own folder
// first, so a DLL planted there would otherwise run with the installer's rights.
#pragma once

#include <windows.h>

namespace szybki {

// First thing at start-up, before anything loads a DLL: later loads (ours, and those Windows'
// own DLLs make) search the system folder only where Windows can say so, and never the current
// folder; both calls are looked up at run time, as older systems lack them. Then the system
// folder's copies of the few DLLs that Windows' DLLs load late are loaded in advance.
void RestrictDllSearchToSystem();

// Loads a DLL that is not one of those Windows always takes from the system folder (its
// KnownDLLs), from the system folder; side-by-side redirection, such as the manifest's common
// controls 6, still applies. Null when it is not there.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A DLL's export as a typed function pointer; null when it lacks it.
template <class Function>
Function ExportOf(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through void (*)(): the one function type every other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace szybki
