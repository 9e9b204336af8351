// Control identifiers of the installer dialog (GetDlgItem), shared with the end-to-end driver that
// finds the controls of a running installer.
#pragma once

namespace szybki::app {

enum ControlId : int {
  Edit1Id = 101,
  Label1Id,
  Label2Id,
  Label3Id,
  CheckBox1Id,
  CheckBox2Id,
  ToolbarButton971Id,
  Button1Id,
  Button2Id,
  GroupBox1Id,
};

inline constexpr const wchar_t* Form1ClassName = L"TForm1";

}  // namespace szybki::app
