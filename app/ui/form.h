// A top-level form: a window with a dialog border and only the system-menu button, its client
// area of a given size, centred on the screen. It paints its standard controls in their own
// colours, routes the Enter key to OnDefaultKey and ends the message loop when it is destroyed.
#pragma once

#include "app/ui/control.h"

namespace szybki::app {

class TForm : public TWinControl {
 public:
  // Creates the window hidden; Show makes it visible once its controls exist. The client size is
  // given at 96 DPI and scaled to the screen's density.
  bool CreateForm(const wchar_t* className, int clientWidth, int clientHeight);
  // The density the form is laid out for.
  int Dpi() const { return dpi_; }
  // Makes the client area `height` pixels high, its width and its corner kept.
  void SetClientHeight(int height);
  void Show(TWinControl* firstFocus);
  // As if the user closed the window: CanClose decides, then the window is destroyed.
  void Close();

 protected:
  virtual bool CanClose() { return true; }
  virtual void OnDefaultKey() {}
  // The form moved to a screen of another density (and has taken the size Windows proposed).
  virtual void DpiChanged() {}

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PaintBackground(HDC dc);
  LRESULT ChildColors(HDC dc, HWND child, UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterFormClass(const wchar_t* className);
  HBRUSH backgroundBrush_ = nullptr;
  int dpi_ = 96;
};

}  // namespace szybki::app
