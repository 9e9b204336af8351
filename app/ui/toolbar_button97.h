// TToolbarButton97: a flat button in the style of the Toolbar97 components. It draws its glyph
// and caption on the form's background, shows a thin edge while the pointer is over it, and
// raises OnMouseEnter / OnMouseExit (through TrackMouseEvent) and OnClick. It answers BM_CLICK,
// so keyboards (Enter on the form) and automation can press it like a standard button.
#pragma once

#include "app/ui/control.h"

namespace szybki::app {

class TToolbarButton97 : public TWinControl {
 public:
  TToolbarButton97();
  ~TToolbarButton97() override;
  bool Create(HWND parent, int id, const TBounds& bounds, const std::wstring& caption);
  // Takes ownership of a 24-bit bitmap drawn in its own colours (not monochrome).
  void SetGlyph(HBITMAP glyph);
  HBITMAP Glyph() const { return glyph_; }
  void Click();
  bool MouseInControl() const { return mouseInControl_; }

  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void MouseMoved();
  void MouseLeft();
  void ButtonReleased(LPARAM position);
  void Paint(HDC dc);
  void DrawGlyph(HDC dc, const RECT& client);
  void DrawCaption(HDC dc, const RECT& client);
  void Fire(const TNotifyEvent& event);

  HBITMAP glyph_ = nullptr;
  bool mouseInControl_ = false;
  bool pressed_ = false;
};

}  // namespace szybki::app
