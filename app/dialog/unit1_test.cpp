// Form1 in-process: its layout (positions, texts, checked states, tab order), the folder
// proposed at creation, and the hover feedback of the two flat buttons.
#include "app/dialog/unit1.h"

#include <gtest/gtest.h>

#include "app/dialog/dialog_layout.h"
#include "install/texts.h"
#include "platform/win32/wide_text.h"
#include "shell/shell_folders.h"

namespace szybki::app {
namespace {

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(form.Create()); }

  static RECT ClientBounds(const TWinControl& control) {
    RECT bounds{};
    GetWindowRect(control.Handle(), &bounds);
    MapWindowPoints(nullptr, GetParent(control.Handle()), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
  }

  TForm1 form;
};

TEST_F(Form1Test, ControlsStandWhereTheLayoutPutsThem) {
  RECT client{};
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, 197);
  EXPECT_EQ(client.bottom, 201);
  struct Place {
    const TWinControl* control;
    RECT expected;  // left, top, right, bottom
  };
  const Place places[] = {
      {&form.Edit1, {8, 72, 161, 93}},        {&form.ToolbarButton971, {168, 72, 191, 94}},
      {&form.GroupBox1, {8, 96, 193, 153}},   {&form.CheckBox1, {16, 112, 169, 129}},
      {&form.CheckBox2, {16, 128, 185, 145}}, {&form.Button1, {8, 156, 89, 181}},
      {&form.Button2, {104, 156, 185, 181}},
  };
  for (const Place& place : places) {
    const RECT bounds = ClientBounds(*place.control);
    EXPECT_TRUE(EqualRect(&bounds, &place.expected))
        << bounds.left << "," << bounds.top << " " << bounds.right << "," << bounds.bottom;
  }
  // Labels size themselves to their text; their corner stays.
  for (auto [label, left, top] : {std::tuple{&form.Label3, 16, 8}, {&form.Label1, 8, 32}, {&form.Label2, 8, 184}}) {
    const RECT bounds = ClientBounds(*label);
    EXPECT_EQ(bounds.left, left);
    EXPECT_EQ(bounds.top, top);
  }
}

// Moved to a denser screen, the form takes the size Windows proposes and lays its controls out
// from the table again, scaled, with fonts of that density; back at 96 DPI it is
// exactly the table again.
TEST_F(Form1Test, ADensityChangeLaysTheTableOutAgainScaled) {
  const int start = form.Dpi();
  for (int dpi : {144, 192, start}) {
    RECT proposed{0, 0, ScaleToDpi(Form1Client.width, dpi), ScaleToDpi(Form1Client.height, dpi)};
    AdjustWindowRectEx(&proposed, GetWindowLongW(form.Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(form.Handle(), GWL_EXSTYLE));
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(form.Dpi(), dpi);
    RECT client{};
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, ScaleToDpi(Form1Client.width, dpi)) << dpi;
    EXPECT_EQ(client.bottom, ScaleToDpi(Form1Client.height, dpi)) << dpi;
    for (const Placement& place : Form1Layout) {
      const TWinControl* control = TWinControl::FromHandle(GetDlgItem(form.Handle(), place.id));
      ASSERT_NE(control, nullptr);
      const RECT bounds = ClientBounds(*control);
      const LayoutBox want = ScaleToDpi(place.box, dpi);
      EXPECT_EQ(bounds.left, want.left) << place.id << " at " << dpi;
      EXPECT_EQ(bounds.top, want.top) << place.id << " at " << dpi;
      const bool sizesToText = place.id == Label1Id || place.id == Label2Id || place.id == Label3Id;
      if (!sizesToText) {
        EXPECT_EQ(bounds.right - bounds.left, want.width) << place.id << " at " << dpi;
        EXPECT_EQ(bounds.bottom - bounds.top, want.height) << place.id << " at " << dpi;
      }
    }
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.Edit1.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, ScaleToDpi(-11, dpi));
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.Label3.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, ScaleToDpi(-13, dpi));
    EXPECT_EQ(form.Label3.Font().Height(), -13);  // the table's height stays the font's own
  }
}

TEST_F(Form1Test, TextsAndStatesAtCreation) {
  EXPECT_EQ(form.Text(), WidenUtf8("Szybki Instalator Vantorel"));
  EXPECT_EQ(form.Label1.Text(), WidenUtf8("Wybierz katalog w którym zainstalować Vantorel :"));
  EXPECT_EQ(form.Label2.Text(), WidenUtf8("Gotowy do pracy."));
  EXPECT_EQ(form.Label3.Text(), WidenUtf8("Szybki Instalator "));
  EXPECT_EQ(form.GroupBox1.Text(), WidenUtf8("Opcje skrótów"));
  EXPECT_EQ(form.CheckBox1.Text(), WidenUtf8("Utwórz link w Menu Start"));
  EXPECT_EQ(form.CheckBox2.Text(), WidenUtf8("Utwórz ikonę na pulpicie"));
  EXPECT_EQ(form.Button1.Text(), L"Zainstaluj");
  EXPECT_EQ(form.Button2.Text(), L"Zrezygnuj");
  EXPECT_EQ(form.ToolbarButton971.Text(), L"");
  EXPECT_TRUE(form.CheckBox1.Checked());
  EXPECT_TRUE(form.CheckBox2.Checked());
  EXPECT_EQ(form.Edit1.Text(), WidenAnsi(GetProgramFilesDir() + "KESTRIX\\"));
  EXPECT_EQ(form.Label3.Font().Color(), clNavy);
  EXPECT_EQ(form.Label3.Font().Height(), -13);
  EXPECT_EQ(form.Button1.Font().Style(), fsBold);
  EXPECT_EQ(form.Button1.Font().Name(), L"MS Sans Serif");
  EXPECT_EQ(form.Color(), 14539474);
}

TEST_F(Form1Test, TabGoesEditThenTheTwoCheckBoxes) {
  HWND edit = form.Edit1.Handle();
  HWND first = GetNextDlgTabItem(form.Handle(), edit, FALSE);
  HWND second = GetNextDlgTabItem(form.Handle(), first, FALSE);
  EXPECT_EQ(first, form.CheckBox1.Handle());
  EXPECT_EQ(second, form.CheckBox2.Handle());
  EXPECT_EQ(GetNextDlgTabItem(form.Handle(), second, FALSE), edit);
}

TEST_F(Form1Test, HoverTurnsButtonsBlueBoldUnderlinedAndLeavingBlackBold) {
  for (TToolbarButton97* button : {&form.Button1, &form.Button2}) {
    SendMessageW(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(button->MouseInControl());
    EXPECT_EQ(button->Font().Color(), clBlue);
    EXPECT_EQ(button->Font().Style(), fsBold | fsUnderline);
    SendMessageW(button->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(button->MouseInControl());
    EXPECT_EQ(button->Font().Color(), clBlack);
    EXPECT_EQ(button->Font().Style(), fsBold);
  }
}

TEST_F(Form1Test, FlatButtonAnswersBmClickAndAClickReleasedOverIt) {
  TToolbarButton97& button = form.ToolbarButton971;
  int clicks = 0;
  button.OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &button);
    ++clicks;
  };
  SendMessageW(button.Handle(), BM_CLICK, 0, 0);
  SendMessageW(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(clicks, 2);
  // Released away from the button: no click.
  SendMessageW(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace szybki::app
