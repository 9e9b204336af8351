// Form1's layout at 96 pixels per inch, the table Form1Layout below (every control's box in
// client pixels), and its scaling to other densities. Shared with the end-to-end driver, which checks a running
// installer against it.
#pragma once

#include "app/dialog/control_ids.h"
#include "app/ui/scale.h"

namespace szybki::app {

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

constexpr LayoutBox ScaleToDpi(const LayoutBox& box, int dpi) {
  return {ScaleToDpi(box.left, dpi), ScaleToDpi(box.top, dpi), ScaleToDpi(box.width, dpi), ScaleToDpi(box.height, dpi)};
}

// Label1 has three lines of room above Edit1 (40 pixels at 96 DPI). A title that wraps onto more
// moves every control below Label1 down by what it needs more, and the form grows by as much:
// LabelOverflow is that distance for Label1 `labelHeight` pixels high, 0 when it fits.
constexpr int LabelOverflow(int labelHeight, int labelTop, int editTop) {
  const int overflow = labelTop + labelHeight - editTop;
  return overflow > 0 ? overflow : 0;
}

}  // namespace szybki::app
