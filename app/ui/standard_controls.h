// The dialog's standard controls over the system's window classes: label, edit box, check box
// and group box. Each is created as a child of its form at the position its form gives it
// (app/dialog/dialog_layout.h).
#pragma once

#include "app/ui/control.h"

namespace szybki::app {

class TLabel : public TWinControl {
 public:
  // A label sizes itself to its text: a single-line label takes the text's width, a word-wrapped
  // one keeps its width and takes the height of its lines, so no text is cut off whatever the
  // font turns out to be.
  bool Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text, bool wordWrap);
  // Sets the text and repaints at once, also when no message loop runs.
  void SetCaption(const std::wstring& text);
  void SetText(const std::wstring& text);
  // Takes the new corner and width, then fits its size to the text again.
  void SetBounds(const TBounds& bounds) override;

 private:
  void FitToText();
  bool wordWrap_ = false;
};

class TEdit : public TWinControl {
 public:
  bool Create(HWND parent, int id, const TBounds& bounds);
};

class TCheckBox : public TWinControl {
 public:
  bool Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text);
  bool Checked() const;
  void SetChecked(bool checked);
};

class TGroupBox : public TWinControl {
 public:
  bool Create(HWND parent, int id, const TBounds& bounds, const std::wstring& text);
};

}  // namespace szybki::app
