// The flat button's window class: painting, hover tracking and clicks.
#include "app/ui/toolbar_button97.h"

#include <windowsx.h>

namespace szybki::app {
namespace {

constexpr const wchar_t* ButtonClassName = L"TToolbarButton97";

bool RegisterButtonClass(WNDPROC windowProc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, ButtonClassName, &windowClass)) return true;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = ButtonClassName;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

TToolbarButton97::TToolbarButton97() = default;

TToolbarButton97::~TToolbarButton97() {
  if (glyph_ != nullptr) DeleteObject(glyph_);
}

bool TToolbarButton97::Create(HWND parent, int id, const TBounds& bounds, const std::wstring& caption) {
  if (!RegisterButtonClass(WindowProc)) return false;
  return CreateHandle(parent, ButtonClassName, caption, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, bounds, id);
}

void TToolbarButton97::SetGlyph(HBITMAP glyph) {
  if (glyph_ != nullptr) DeleteObject(glyph_);
  glyph_ = glyph;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TToolbarButton97::Click() { Fire(OnClick); }

void TToolbarButton97::Fire(const TNotifyEvent& event) {
  if (event) event(this);
}

LRESULT TToolbarButton97::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      Paint(BeginPaint(Handle(), &paint));
      EndPaint(Handle(), &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole button
    case WM_MOUSEMOVE:
      MouseMoved();
      return 0;
    case WM_MOUSELEAVE:
      MouseLeft();
      return 0;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      SetCapture(Handle());
      InvalidateRect(Handle(), nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      ButtonReleased(lParam);
      return 0;
    case WM_CAPTURECHANGED:
      pressed_ = false;
      InvalidateRect(Handle(), nullptr, FALSE);
      return 0;
    case BM_CLICK:
      Click();
      return 0;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(Handle(), message, wParam, lParam);
      InvalidateRect(Handle(), nullptr, FALSE);
      return result;
    }
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void TToolbarButton97::MouseMoved() {
  if (mouseInControl_) return;
  mouseInControl_ = true;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
  TrackMouseEvent(&track);
  InvalidateRect(Handle(), nullptr, FALSE);
  Fire(OnMouseEnter);
}

void TToolbarButton97::MouseLeft() {
  if (!mouseInControl_) return;
  mouseInControl_ = false;
  InvalidateRect(Handle(), nullptr, FALSE);
  Fire(OnMouseExit);
}

// A click counts only when the button is released over the button it was pressed on.
void TToolbarButton97::ButtonReleased(LPARAM position) {
  const bool wasPressed = pressed_ && GetCapture() == Handle();
  ReleaseCapture();
  RECT client;
  GetClientRect(Handle(), &client);
  const POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  if (wasPressed && PtInRect(&client, point)) Click();
}

void TToolbarButton97::Paint(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, PaintColors(dc));
  if (pressed_ && mouseInControl_)
    DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
  else if (mouseInControl_)
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
  DrawGlyph(dc, client);
  DrawCaption(dc, client);
}

void TToolbarButton97::DrawGlyph(HDC dc, const RECT& client) {
  if (glyph_ == nullptr) return;
  BITMAP info{};
  GetObjectW(glyph_, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, glyph_);
  const int shift = pressed_ && mouseInControl_ ? 1 : 0;
  const int x = (client.right - info.bmWidth) / 2 + shift;
  const int y = (client.bottom - info.bmHeight) / 2 + shift;
  // As Toolbar97 does: the glyph's bottom-left pixel is its transparent colour, so the white
  // around the folder takes the button's own background.
  const COLORREF transparent = GetPixel(source, 0, info.bmHeight - 1);
  GdiTransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight, transparent);
  SelectObject(source, old);
  DeleteDC(source);
}

void TToolbarButton97::DrawCaption(HDC dc, const RECT& client) {
  const std::wstring caption = Text();
  if (caption.empty()) return;
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  RECT area = client;
  if (pressed_ && mouseInControl_) OffsetRect(&area, 1, 1);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace szybki::app
