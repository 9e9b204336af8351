// The base of every window of the form layer: one Win32 window with its text, font and colours.
// The form paints its standard controls through PaintColors (WM_CTLCOLOR*), so each control
// keeps the background and font colour its form sets (app/dialog/unit1_layout.cpp).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/ui/colors.h"
#include "app/ui/font.h"

namespace szybki::app {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

struct TBounds {
  int left, top, width, height;
};

// The form's default look, which its controls start from.
inline constexpr const wchar_t* DefaultFontName = L"MS Sans Serif";
inline constexpr int DefaultFontHeight = -11;

class TWinControl : public TObject {
 public:
  TWinControl();
  TWinControl(const TWinControl&) = delete;
  TWinControl& operator=(const TWinControl&) = delete;
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  std::wstring Text() const;
  void SetText(const std::wstring& text);
  TFont& Font() { return font_; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Moves the control (client pixels of its parent).
  virtual void SetBounds(const TBounds& bounds);

  // Sets the device context up for the control's colours and returns its background brush.
  HBRUSH PaintColors(HDC dc);
  static TWinControl* FromHandle(HWND handle);

 protected:
  bool CreateHandle(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style, DWORD exStyle,
                    const TBounds& bounds, int id);
  virtual void FontChanged();
  // The window procedure of our own window classes: hands each message to the control that owns
  // the window, or to Windows before the control is attached.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HWND handle_ = nullptr;
  TFont font_{DefaultFontName, DefaultFontHeight};
  TColor color_ = static_cast<TColor>(0x80000000u | COLOR_BTNFACE);
  HBRUSH brush_ = nullptr;
};

}  // namespace szybki::app
