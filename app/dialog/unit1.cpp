// Form1's event handlers: the proposed folder, browsing, Install, Cancel and the hover feedback.
#include "app/dialog/unit1.h"

#include "app/dialog/browse_for_folder.h"
#include "app/install_seams.h"
#include "app/program_end.h"
#include "app/program_settings.h"
#include "install/install_sequence.h"
#include "install/texts.h"
#include "platform/win32/wide_text.h"
#include "shell/folder_path.h"
#include "shell/shell_folders.h"

namespace szybki::app {

TForm1* Form1 = nullptr;

// The texts that name the program follow its title, the proposed folder its folder.
void TForm1::FormCreate(TObject*) {
  const std::wstring title = ProgramTitleWide();
  std::wstring text = WidenUtf8(texts::FormCaptionBeforeTitle);
  text += title;
  SetText(text);
  text = WidenUtf8(texts::Label1BeforeTitle);
  text += title;
  text += WidenUtf8(texts::Label1AfterTitle);
  Label1.SetText(text);
  Edit1.SetText(WidenUtf8(GetProgramFilesDir() + ProgramFolderPart()));
}

void TForm1::SpeedButton1Click(TObject*) {
  std::string folder = BrowseForFolder(Handle(), Label1.Text());
  if (folder.empty()) folder = texts::FallbackProgramFiles + ProgramFolderPart();
  Edit1.SetText(WidenUtf8(WithTrailingBackslash(folder)));
}

// The folder is fixed once Install is pressed: browsing while files are unpacked changes
// Edit1, not where this installation goes or where its links point.
void TForm1::Button1Click(TObject*) {
  if (installing_) return;
  const InstallRequest request{FolderOfEdit1(), CheckBox1.Checked(), CheckBox2.Checked(),
                               ProgramSettings().uninstaller};
  InstallSeamsOfForm seams(*this);
  RunInstall(request, seams.Texts(), seams);
}

void TForm1::Button2Click(TObject*) { EndProgram(1); }

void TForm1::Button1MouseEnter(TObject*) {
  Button1.Font().SetColor(clBlue);
  Button1.Font().SetStyle(fsBold | fsUnderline);
}

void TForm1::Button1MouseExit(TObject*) {
  Button1.Font().SetColor(clBlack);
  Button1.Font().SetStyle(fsBold);
}

void TForm1::Button2MouseEnter(TObject*) {
  Button2.Font().SetColor(clBlue);
  Button2.Font().SetStyle(fsBold | fsUnderline);
}

void TForm1::Button2MouseExit(TObject*) {
  Button2.Font().SetColor(clBlack);
  Button2.Font().SetStyle(fsBold);
}

// Closing the window while files are unpacked waits for the current run to end; then nothing
// further is installed.
bool TForm1::CanClose() {
  if (installing_) closeRequested_ = true;
  return !installing_;
}

void TForm1::OnDefaultKey() { Button1.Click(); }

// Edit1 with its trailing backslash, written back so the user sees the folder that is used.
std::string TForm1::FolderOfEdit1() {
  const std::string typed = NarrowToUtf8(Edit1.Text());
  if (typed.empty()) return typed;
  const std::string folder = WithTrailingBackslash(typed);
  if (folder != typed) Edit1.SetText(WidenUtf8(folder));
  return folder;
}

}  // namespace szybki::app
