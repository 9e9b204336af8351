/* A stand-in for a DLL an attacker leaves beside a downloaded installer. When any process loads
   it, it leaves a marker file beside itself (its own path + ".loaded"), holding the path of the
   program that loaded it, so a test can tell that, and by which program, it was loaded. */
#include <windows.h>

static void LeaveMarker(HINSTANCE self) {
  wchar_t path[MAX_PATH + 8];
  char program[MAX_PATH];
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcatW(path, L".loaded");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
  if (marker == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const DWORD programLength = GetModuleFileNameA(NULL, program, MAX_PATH);
  WriteFile(marker, program, programLength, &written, NULL);
  CloseHandle(marker);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
  return TRUE;
}
