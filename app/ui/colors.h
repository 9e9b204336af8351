// Colours as the form layer keeps them: 0x00BBGGRR like a Win32 COLORREF, or a system colour
// (high bit set, low byte the COLOR_* index) that is looked up when painting.
#pragma once

#include <windows.h>

#include <cstdint>

namespace szybki::app {

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000000u | COLOR_WINDOWTEXT);

inline COLORREF ColorToRgb(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

}  // namespace szybki::app
