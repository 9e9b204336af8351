// A control's font: face, height, colour and style, with the GDI font made on demand. A change
// tells the owner (OnChange) so it can take the new font and repaint.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/ui/colors.h"

namespace szybki::app {

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
using TFontStyles = uint8_t;

class TFont {
 public:
  TFont(std::wstring name, int height) : name_(std::move(name)), height_(height) {}
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  ~TFont() { ReleaseHandle(); }

  const std::wstring& Name() const { return name_; }
  int Height() const { return height_; }
  TColor Color() const { return color_; }
  TFontStyles Style() const { return style_; }

  // The height is given at 96 DPI (as Form1Layout's boxes are); the GDI font is made for the
  // density set here.
  void SetHeight(int height);
  void SetDpi(int dpi);
  int Dpi() const { return dpi_; }
  void SetColor(TColor color);
  void SetStyle(TFontStyles style);
  HFONT Handle();

  std::function<void()> OnChange;

 private:
  void Changed();
  void ReleaseHandle();

  std::wstring name_;
  int height_;
  int dpi_ = 96;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  HFONT handle_ = nullptr;
};

}  // namespace szybki::app
