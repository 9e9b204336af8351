// Form1's window and controls: a 197 x 201 client area in the form's colour; from the top Label3
// (the product's name, navy), Label1 (the question), Edit1 with the folder button beside it, the
// group box with the two link check boxes, the two buttons side by side, and Label2 (the status)
// at the foot. The rectangles are Form1Layout's (app/dialog/dialog_layout.h), scaled to the form's
// density. Controls are created in tab order (Edit1, CheckBox1, CheckBox2, GroupBox1), which is
// also their stacking order, so the check boxes lie over the group box.
#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_layout.h"
#include "app/dialog/unit1.h"
#include "install/texts.h"
#include "platform/win32/wide_text.h"

#include <initializer_list>

namespace szybki::app {
namespace {

constexpr TColor FormColor = 14539474;      // red 210, green 218, blue 221
constexpr int GlyphResourceId = 100;        // 17 x 15
constexpr int DoubleGlyphResourceId = 101;  // the same folder drawn at 34 x 30

HBITMAP LoadGlyph(int dpi) {
  const int id = dpi >= DoubleGlyphDpi ? DoubleGlyphResourceId : GlyphResourceId;
  return static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

TBounds BoundsAt(ControlId id, int dpi) {
  for (const Placement& place : Form1Layout) {
    if (place.id != id) continue;
    const LayoutBox box = ScaleToDpi(place.box, dpi);
    return {box.left, box.top, box.width, box.height};
  }
  return {};
}

}  // namespace

bool TForm1::Create() {
  SetColor(FormColor);
  if (!CreateForm(Form1ClassName, Form1Client.width, Form1Client.height) || !CreateControls()) return false;
  FormCreate(this);
  LayOut();
  BindEvents();
  return true;
}

bool TForm1::CreateControls() {
  HWND form = Handle();
  Edit1.SetColor(FormColor);
  CheckBox1.SetColor(FormColor);
  CheckBox2.SetColor(FormColor);
  GroupBox1.SetColor(FormColor);
  Label1.SetColor(FormColor);
  Label2.SetColor(FormColor);
  Label3.SetColor(FormColor);
  Label3.Font().SetColor(clNavy);
  Label3.Font().SetHeight(-13);
  const int dpi = Dpi();
  for (TWinControl* control :
       std::initializer_list<TWinControl*>{&Edit1, &CheckBox1, &CheckBox2, &GroupBox1, &Label3, &Label1, &Label2,
                                           &ToolbarButton971, &Button1, &Button2})
    control->Font().SetDpi(dpi);
  const bool created =
      Edit1.Create(form, Edit1Id, BoundsAt(Edit1Id, dpi)) &&
      CheckBox1.Create(form, CheckBox1Id, BoundsAt(CheckBox1Id, dpi), WidenUtf8(texts::CheckBox1Caption)) &&
      CheckBox2.Create(form, CheckBox2Id, BoundsAt(CheckBox2Id, dpi), WidenUtf8(texts::CheckBox2Caption)) &&
      GroupBox1.Create(form, GroupBox1Id, BoundsAt(GroupBox1Id, dpi), WidenUtf8(texts::GroupBox1Caption)) &&
      Label3.Create(form, Label3Id, BoundsAt(Label3Id, dpi), WidenUtf8(texts::Label3Caption), false) &&
      Label1.Create(form, Label1Id, BoundsAt(Label1Id, dpi), L"", true) &&
      Label2.Create(form, Label2Id, BoundsAt(Label2Id, dpi), WidenUtf8(texts::Label2Caption), false) && CreateButtons();
  CheckBox1.SetChecked(true);
  CheckBox2.SetChecked(true);
  return created;
}

bool TForm1::CreateButtons() {
  HWND form = Handle();
  for (TToolbarButton97* button : {&ToolbarButton971, &Button1, &Button2}) button->SetColor(FormColor);
  for (TToolbarButton97* button : {&Button1, &Button2}) button->Font().SetStyle(fsBold);
  const int dpi = Dpi();
  if (!ToolbarButton971.Create(form, ToolbarButton971Id, BoundsAt(ToolbarButton971Id, dpi), L"") ||
      !Button1.Create(form, Button1Id, BoundsAt(Button1Id, dpi), WidenUtf8(texts::Button1Caption)) ||
      !Button2.Create(form, Button2Id, BoundsAt(Button2Id, dpi), WidenUtf8(texts::Button2Caption)))
    return false;
  return true;
}

// Every control where Form1Layout puts it, scaled to the form's density, in fonts of that density;
// those below Label1 lower by what a long title needs more than its room (LabelOverflow), the
// form as much higher.
void TForm1::LayOut() {
  const int dpi = Dpi();
  for (const Placement& place : Form1Layout) {
    TWinControl* control = FromHandle(GetDlgItem(Handle(), place.id));
    if (control == nullptr) continue;
    control->Font().SetDpi(dpi);
    control->SetBounds(BoundsAt(place.id, dpi));
  }
  RECT label{};
  GetWindowRect(Label1.Handle(), &label);
  const TBounds label1 = BoundsAt(Label1Id, dpi);
  const int lower = LabelOverflow(label.bottom - label.top, label1.top, BoundsAt(Edit1Id, dpi).top);
  for (const Placement& place : Form1Layout) {
    TBounds bounds = BoundsAt(place.id, dpi);
    if (lower == 0 || bounds.top <= label1.top) continue;
    bounds.top += lower;
    FromHandle(GetDlgItem(Handle(), place.id))->SetBounds(bounds);
  }
  SetClientHeight(ScaleToDpi(Form1Client.height, dpi) + lower);
  ToolbarButton971.SetGlyph(LoadGlyph(dpi));
}

void TForm1::DpiChanged() {
  LayOut();
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm1::BindEvents() {
  ToolbarButton971.OnClick = [this](TObject* sender) { SpeedButton1Click(sender); };
  Button1.OnClick = [this](TObject* sender) { Button1Click(sender); };
  Button2.OnClick = [this](TObject* sender) { Button2Click(sender); };
  Button1.OnMouseEnter = [this](TObject* sender) { Button1MouseEnter(sender); };
  Button1.OnMouseExit = [this](TObject* sender) { Button1MouseExit(sender); };
  Button2.OnMouseEnter = [this](TObject* sender) { Button2MouseEnter(sender); };
  Button2.OnMouseExit = [this](TObject* sender) { Button2MouseExit(sender); };
}

}  // namespace szybki::app
