// Window creation, text, font and colours shared by every control.
#include "app/ui/control.h"

namespace szybki::app {

TWinControl::TWinControl() {
  font_.OnChange = [this] { FontChanged(); };
}

// The window goes with its object; it no longer reaches the object while it is destroyed.
TWinControl::~TWinControl() {
  if (handle_ != nullptr && IsWindow(handle_)) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  if (brush_ != nullptr) DeleteObject(brush_);
}

bool TWinControl::CreateHandle(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                               DWORD exStyle, const TBounds& bounds, int id) {
  HMENU menu = parent != nullptr ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
  handle_ = CreateWindowExW(exStyle, className, text.c_str(), style, bounds.left, bounds.top, bounds.width,
                            bounds.height, parent, menu, GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) return false;
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  return true;
}

TWinControl* TWinControl::FromHandle(HWND handle) {
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

LRESULT CALLBACK TWinControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FromHandle(window);
  if (control == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return control->HandleMessage(message, wParam, lParam);
}

LRESULT TWinControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(handle_, message, wParam, lParam);
}

std::wstring TWinControl::Text() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TWinControl::SetText(const std::wstring& text) { SetWindowTextW(handle_, text.c_str()); }

void TWinControl::SetBounds(const TBounds& bounds) {
  SetWindowPos(handle_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetColor(TColor color) {
  color_ = color;
  if (brush_ != nullptr) DeleteObject(brush_);
  brush_ = nullptr;
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

HBRUSH TWinControl::PaintColors(HDC dc) {
  if (brush_ == nullptr) brush_ = CreateSolidBrush(ColorToRgb(color_));
  SetTextColor(dc, ColorToRgb(font_.Color()));
  SetBkColor(dc, ColorToRgb(color_));
  return brush_;
}

void TWinControl::FontChanged() {
  if (handle_ == nullptr) return;
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
  InvalidateRect(handle_, nullptr, TRUE);
}

}  // namespace szybki::app
