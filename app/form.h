// A top-level form: a window with a dialog border and only the system-menu button, its client
// area of a given size, centred on the screen. It paints its standard controls in their own
// colours, routes the Enter key to OnDefaultKey and ends the message loop when it is destroyed.
#pragma once

#include "app/control.h"

namespace szybki::app {

class TForm : public TWinControl {
 public:
  // Creates the window hidden; Show makes it visible once its controls exist.
  bool CreateForm(const wchar_t* className, int clientWidth, int clientHeight);
  void Show(TWinControl* firstFocus);
  // As if the user closed the window: CanClose decides, then the window is destroyed.
  void Close();

 protected:
  virtual bool CanClose() { return true; }
  virtual void OnDefaultKey() {}

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PaintBackground(HDC dc);
  LRESULT ChildColors(HDC dc, HWND child, UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterFormClass(const wchar_t* className);
  HBRUSH backgroundBrush_ = nullptr;
};

}  // namespace szybki::app
