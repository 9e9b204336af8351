// Creation and the few properties the dialog uses of the system's standard controls.
#include "app/ui/standard_controls.h"

#include <algorithm>

#include "app/ui/common_controls.h"

namespace szybki::app {
namespace {

constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// Some check box implementations (Wine's among them) paint only the box and the text; the rest of
// the control is erased here in its own background colour.
LRESULT CALLBACK ErasingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_ERASEBKGND) {
    if (TWinControl* control = TWinControl::FromHandle(window)) {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, control->PaintColors(dc));
      return 1;
    }
  }
  return DefaultSubclassProc(window, message, wParam, lParam);
}

// The group box is drawn here: a frame etched below the middle of its caption, everything else in
// its own background colour, the same with or without visual styles.
void PaintGroupBox(HWND window, TWinControl& box) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, box.PaintColors(dc));
  HGDIOBJ old = SelectObject(dc, box.Font().Handle());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT frame = client;
  frame.top = metrics.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  const std::wstring caption = box.Text();
  RECT text{8, 0, client.right - 8, metrics.tmHeight};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  text.right += 2;
  FillRect(dc, &text, box.PaintColors(dc));
  OffsetRect(&text, 1, 0);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(window, &paint);
}

LRESULT CALLBACK GroupBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TWinControl* box = TWinControl::FromHandle(window);
  if (box != nullptr && message == WM_PAINT) {
    PaintGroupBox(window, *box);
    return 0;
  }
  if (box != nullptr && message == WM_ERASEBKGND) return 1;
  return DefaultSubclassProc(window, message, wParam, lParam);
}

}  // namespace

bool TLabel::Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text, bool wordWrap) {
  wordWrap_ = wordWrap;
  // Word-wrapped as an edit box wraps: a word longer than a line is broken, not cut off.
  const DWORD style = ChildStyle | SS_NOPREFIX | (wordWrap ? SS_LEFT | SS_EDITCONTROL : SS_LEFTNOWORDWRAP);
  if (!CreateHandle(parent, L"STATIC", text, style, 0, bounds, id)) return false;
  FitToText();
  return true;
}

void TLabel::SetCaption(const std::wstring& text) {
  SetText(text);
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}

void TLabel::SetText(const std::wstring& text) {
  TWinControl::SetText(text);
  FitToText();
}

void TLabel::FitToText() {
  RECT bounds{};
  GetWindowRect(Handle(), &bounds);
  HWND parent = GetParent(Handle());
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
  // A word-wrapped label keeps to what the form shows of it: a line running past the form's edge
  // would be cut off there.
  RECT parentClient{};
  GetClientRect(parent, &parentClient);
  int wrapWidth = bounds.right - bounds.left;
  if (wordWrap_ && parentClient.right > bounds.left)
    wrapWidth = std::min<int>(wrapWidth, parentClient.right - bounds.left);
  RECT text{0, 0, wrapWidth, 0};
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  const std::wstring caption = Text();
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_CALCRECT | DT_NOPREFIX | (wordWrap_ ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  // The parent repaints the strip a shorter text leaves behind.
  InvalidateRect(parent, &bounds, TRUE);
  const int width = wordWrap_ ? wrapWidth : text.right;
  SetWindowPos(Handle(), nullptr, 0, 0, width, text.bottom, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(parent);
}

void TLabel::SetBounds(const TBounds& bounds) {
  TWinControl::SetBounds(bounds);
  FitToText();
}

bool TEdit::Create(HWND parent, int id, const TBounds& bounds) {
  return CreateHandle(parent, L"EDIT", L"", ChildStyle | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds, id);
}

bool TCheckBox::Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text) {
  if (!CreateHandle(parent, L"BUTTON", text, ChildStyle | WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds, id)) return false;
  SubclassControl(Handle(), ErasingWindowProc);
  return true;
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TGroupBox::Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text) {
  if (!CreateHandle(parent, L"BUTTON", text, ChildStyle | BS_GROUPBOX, 0, bounds, id)) return false;
  SubclassControl(Handle(), GroupBoxWindowProc);
  return true;
}

}  // namespace szybki::app
