// Unit1: the installer's one window, Form1 of class TForm1. It proposes a folder under Program
// Files, lets the user browse for another, offers the two links and runs the installation when
// Install is pressed. The form keeps no state of its own beyond its controls.
#pragma once

#include <string>

#include "app/ui/form.h"
#include "app/ui/standard_controls.h"
#include "app/ui/toolbar_button97.h"

namespace szybki::app {

class TForm1 : public TForm {
 public:
  TEdit Edit1;
  TLabel Label1;
  TLabel Label2;
  TLabel Label3;
  TCheckBox CheckBox1;
  TCheckBox CheckBox2;
  TToolbarButton97 ToolbarButton971;
  TToolbarButton97 Button1;
  TToolbarButton97 Button2;
  TGroupBox GroupBox1;

  void FormCreate(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button1MouseEnter(TObject* Sender);
  void Button1MouseExit(TObject* Sender);
  void Button2MouseEnter(TObject* Sender);
  void Button2MouseExit(TObject* Sender);

  // Creates the window and its controls, runs FormCreate and binds the events; false when
  // Windows refuses a window.
  bool Create();

 protected:
  bool CanClose() override;
  void OnDefaultKey() override;
  void DpiChanged() override;

 private:
  bool CreateControls();
  bool CreateButtons();
  void LayOut();
  void BindEvents();
  class InstallSeamsOfForm;
  std::string FolderOfEdit1();

  bool installing_ = false;
  bool closeRequested_ = false;
};

extern TForm1* Form1;

}  // namespace szybki::app
