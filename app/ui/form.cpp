// The form's window class, its placement and its message handling.
#include "app/ui/form.h"

#include "app/ui/dpi.h"
#include "app/ui/scale.h"

namespace szybki::app {
namespace {

constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int MainIconId = 1;

// The window rectangle whose client area has the given size, in the middle of the screen.
TBounds CentredBounds(int clientWidth, int clientHeight, int dpi) {
  RECT rect{0, 0, clientWidth, clientHeight};
  AdjustWindowRectForDpi(rect, FormStyle, FormExStyle, dpi);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height};
}

}  // namespace

bool TForm::RegisterFormClass(const wchar_t* className) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, className, &windowClass)) return true;
  backgroundBrush_ = CreateSolidBrush(ColorToRgb(Color()));
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(MainIconId));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = backgroundBrush_;
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) != 0;
}

bool TForm::CreateForm(const wchar_t* className, int clientWidth, int clientHeight) {
  if (!RegisterFormClass(className)) return false;
  dpi_ = SystemDpi();
  const int width = ScaleToDpi(clientWidth, dpi_), height = ScaleToDpi(clientHeight, dpi_);
  if (!CreateHandle(nullptr, className, L"", FormStyle, FormExStyle, CentredBounds(width, height, dpi_), 0))
    return false;
  // Centred on another screen than the main one, the window has that screen's density.
  if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
    dpi_ = dpi;
    const TBounds bounds = CentredBounds(ScaleToDpi(clientWidth, dpi), ScaleToDpi(clientHeight, dpi), dpi);
    SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

void TForm::SetClientHeight(int height) {
  RECT client{};
  GetClientRect(Handle(), &client);
  if (client.bottom == height) return;
  RECT rect{0, 0, client.right, height};
  AdjustWindowRectForDpi(rect, FormStyle, FormExStyle, dpi_);
  SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show(TWinControl* firstFocus) {
  ShowWindow(Handle(), SW_SHOWNORMAL);
  UpdateWindow(Handle());
  if (firstFocus != nullptr) SetFocus(firstFocus->Handle());
}

void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return ChildColors(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message, wParam, lParam);
    case WM_COMMAND:
      // IsDialogMessage turns Enter into IDOK from no control.
      if (LOWORD(wParam) == IDOK && lParam == 0) OnDefaultKey();
      return 0;
    case WM_PRINTCLIENT:
      // Themed controls ask for the form's background under them this way.
      PaintBackground(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_DPICHANGED: {
      // Windows proposes the window's new rectangle; the controls follow it.
      const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
      dpi_ = HIWORD(wParam);
      SetWindowPos(Handle(), nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                   proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      DpiChanged();
      return 0;
    }
    case WM_CLOSE:
      if (CanClose()) DestroyWindow(Handle());
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void TForm::PaintBackground(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, PaintColors(dc));
}

LRESULT TForm::ChildColors(HDC dc, HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FromHandle(child);
  if (control == nullptr) return DefWindowProcW(Handle(), message, wParam, lParam);
  return reinterpret_cast<LRESULT>(control->PaintColors(dc));
}

}  // namespace szybki::app
