// The GDI side of TFont.
#include "app/ui/font.h"

#include "app/ui/scale.h"

namespace szybki::app {

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

void TFont::SetDpi(int dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HFONT TFont::Handle() {
  if (handle_ == nullptr) {
    const int weight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    handle_ = CreateFontW(ScaleToDpi(height_, dpi_), 0, 0, 0, weight, (style_ & fsItalic) != 0,
                          (style_ & fsUnderline) != 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name_.c_str());
  }
  return handle_;
}

void TFont::Changed() {
  ReleaseHandle();
  if (OnChange) OnChange();
}

void TFont::ReleaseHandle() {
  if (handle_ != nullptr) DeleteObject(handle_);
  handle_ = nullptr;
}

}  // namespace szybki::app
