// Form1's layout at 96 pixels per inch, the table Form1Layout below (every control's box in
// client pixels), and its scaling to other densities. Shared with the end-to-end driver, which checks a running
// installer against it.
#pragma once

#include "app/dialog/control_ids.h"

namespace szybki::app {

inline constexpr int DesignDpi = 96;
// From this density on, the folder button shows its glyph drawn at twice the size.
inline constexpr int DoubleGlyphDpi = 144;

struct LayoutBox {
  int left, top, width, height;
};

inline constexpr LayoutBox Form1Client{0, 0, 197, 201};

struct Placement {
  ControlId id;
  LayoutBox box;  // client pixels at 96 DPI
};

inline constexpr Placement Form1Layout[] = {
    {Label3Id, {16, 8, 100, 16}},      {Label1Id, {8, 32, 198, 13}},
    {Edit1Id, {8, 72, 153, 21}},       {ToolbarButton971Id, {168, 72, 23, 22}},
    {GroupBox1Id, {8, 96, 185, 57}},   {CheckBox1Id, {16, 112, 153, 17}},
    {CheckBox2Id, {16, 128, 169, 17}}, {Button1Id, {8, 156, 81, 25}},
    {Button2Id, {104, 156, 81, 25}},   {Label2Id, {8, 184, 83, 13}},
};

// value * dpi / 96, rounded half away from zero, as MulDiv rounds.
constexpr int ScaleToDpi(int value, int dpi) {
  const int scaled = value * dpi;
  return (scaled >= 0 ? scaled + DesignDpi / 2 : scaled - DesignDpi / 2) / DesignDpi;
}

constexpr LayoutBox ScaleToDpi(const LayoutBox& box, int dpi) {
  return {ScaleToDpi(box.left, dpi), ScaleToDpi(box.top, dpi), ScaleToDpi(box.width, dpi), ScaleToDpi(box.height, dpi)};
}

static_assert(ScaleToDpi(197, 144) == 296 && ScaleToDpi(201, 144) == 302 && ScaleToDpi(-11, 144) == -17);

}  // namespace szybki::app
