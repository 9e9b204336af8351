// Sizes in the form layer are given at 96 pixels per inch, the density the forms are designed at,
// and scaled to the screen's when a window is made.
#pragma once

namespace szybki::app {

inline constexpr int DesignDpi = 96;

// value * dpi / 96, rounded half away from zero, as MulDiv rounds.
constexpr int ScaleToDpi(int value, int dpi) {
  const int scaled = value * dpi;
  return (scaled >= 0 ? scaled + DesignDpi / 2 : scaled - DesignDpi / 2) / DesignDpi;
}

static_assert(ScaleToDpi(197, 144) == 296 && ScaleToDpi(201, 144) == 302 && ScaleToDpi(-11, 144) == -17);

}  // namespace szybki::app
