// GetDpiForWindow, GetDpiForSystem and AdjustWindowRectExForDpi from user32 when it has them.
#include "app/ui/dpi.h"

#include "platform/win32/dll_search.h"

namespace szybki::app {
namespace {

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int SystemDpi() {
  using Function = UINT(WINAPI*)();
  if (auto forSystem = ExportOf<Function>(User32(), "GetDpiForSystem")) return static_cast<int>(forSystem());
  return ScreenDpi();
}

int WindowDpi(HWND window) {
  using Function = UINT(WINAPI*)(HWND);
  if (auto forWindow = ExportOf<Function>(User32(), "GetDpiForWindow")) {
    if (const UINT dpi = forWindow(window); dpi != 0) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  using Function = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  if (auto forDpi = ExportOf<Function>(User32(), "AdjustWindowRectExForDpi")) {
    if (forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  }
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace szybki::app
