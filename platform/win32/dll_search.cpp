// The DLL search restrictions of dll_search.h.
#include "platform/win32/dll_search.h"

#include <cstring>
#include <cwchar>

namespace szybki {
namespace {

// DLLs that Windows' own DLLs load late, by bare name, on routes the restriction may not cover:
// every load on systems without SetDefaultDllDirectories, and delay-loaded imports under Wine
// (its uxtheme takes msimg32 so, from the program's folder first). Once the system folder's copy
// is loaded, a later load by that name finds it and searches no folder.
constexpr const wchar_t* LateLoadedDlls[] = {L"uxtheme.dll", L"msimg32.dll", L"dwmapi.dll", L"propsys.dll",
                                             L"version.dll"};

}  // namespace

void RestrictDllSearchToSystem() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  if (auto setDefault = ExportOf<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories"))
    setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Takes the current folder out of the search where the call above is missing.
  using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCWSTR);
  if (auto setDirectory = ExportOf<SetDllDirectoryFunction>(kernel, "SetDllDirectoryW")) setDirectory(L"");
  for (const wchar_t* name : LateLoadedDlls) LoadSystemLibrary(name);
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  // Systems that predate the flag refuse it: the system folder's copy by its full path.
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  // wcslen and memmove: the stub imports them already, lstrlenW and lstrcpyW would be two more.
  const size_t nameLength = wcslen(name);
  if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
  path[length] = L'\\';
  memmove(path + length + 1, name, (nameLength + 1) * sizeof(wchar_t));
  return LoadLibraryW(path);
}

}  // namespace szybki
