// Form1's window and controls: a 197 x 201 client area in the form's colour; from the top Label3
// (the product's name, navy), Label1 (the question), Edit1 with the folder button beside it, the
// group box with the two link check boxes, the two buttons side by side, and Label2 (the status)
// at the foot. Every rectangle below is {left, top, width, height} in client pixels and is the
// layout itself. Controls are created in tab order (Edit1, CheckBox1, CheckBox2, GroupBox1), which
// is also their stacking order, so the check boxes lie over the group box.
#include "app/control_ids.h"
#include "app/texts.h"
#include "app/unit1.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

constexpr TColor FormColor = 14539474;  // red 210, green 218, blue 221
constexpr int ClientWidth = 197;
constexpr int ClientHeight = 201;
constexpr int GlyphResourceId = 100;

HBITMAP LoadGlyph() {
  return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(GlyphResourceId),
                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

bool TForm1::Create() {
  SetColor(FormColor);
  if (!CreateForm(Form1ClassName, ClientWidth, ClientHeight) || !CreateControls()) return false;
  FormCreate(this);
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
  const bool created = Edit1.Create(form, Edit1Id, {8, 72, 153, 21}) &&
                       CheckBox1.Create(form, CheckBox1Id, {16, 112, 153, 17}, WidenUtf8(texts::CheckBox1Caption)) &&
                       CheckBox2.Create(form, CheckBox2Id, {16, 128, 169, 17}, WidenUtf8(texts::CheckBox2Caption)) &&
                       GroupBox1.Create(form, GroupBox1Id, {8, 96, 185, 57}, WidenUtf8(texts::GroupBox1Caption)) &&
                       Label3.Create(form, Label3Id, {16, 8, 100, 16}, WidenUtf8(texts::Label3Caption), false) &&
                       Label1.Create(form, Label1Id, {8, 32, 198, 13}, L"", true) &&
                       Label2.Create(form, Label2Id, {8, 184, 83, 13}, WidenUtf8(texts::Label2Caption), false) &&
                       CreateButtons();
  CheckBox1.SetChecked(true);
  CheckBox2.SetChecked(true);
  return created;
}

bool TForm1::CreateButtons() {
  HWND form = Handle();
  for (TToolbarButton97* button : {&ToolbarButton971, &Button1, &Button2}) button->SetColor(FormColor);
  for (TToolbarButton97* button : {&Button1, &Button2}) button->Font().SetStyle(fsBold);
  if (!ToolbarButton971.Create(form, ToolbarButton971Id, {168, 72, 23, 22}, L"") ||
      !Button1.Create(form, Button1Id, {8, 156, 81, 25}, WidenUtf8(texts::Button1Caption)) ||
      !Button2.Create(form, Button2Id, {104, 156, 81, 25}, WidenUtf8(texts::Button2Caption)))
    return false;
  ToolbarButton971.SetGlyph(LoadGlyph());
  return true;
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
