// Form1's event handlers: the proposed folder, browsing, Install, Cancel and the hover feedback.
#include "app/unit1.h"

#include "app/browse_for_folder.h"
#include "app/install_paths.h"
#include "app/label_status.h"
#include "app/message_boxes.h"
#include "app/program_end.h"
#include "app/texts.h"
#include "platform/win32/wide_text.h"
#include "format/payload_format.h"
#include "extract/payload_reader.h"
#include "platform/file_system.h"
#include "shell/fatal_error.h"
#include "shell/folder_path.h"
#include "shell/shell_folders.h"
#include "shell/shortcut.h"

namespace szybki::app {

TForm1* Form1 = nullptr;

namespace {

std::string OwnExecutablePath() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

}  // namespace

void TForm1::FormCreate(TObject*) {
  SetText(WidenUtf8(texts::FormCaption));
  Label1.SetText(WidenUtf8(texts::Label1Caption));
  Edit1.SetText(WidenAnsi(GetProgramFilesDir() + texts::ProgramFolder));
}

void TForm1::SpeedButton1Click(TObject*) {
  std::string folder = BrowseForFolder(Handle(), Label1.Text());
  if (folder.empty()) folder = texts::FallbackFolder;
  Edit1.SetText(WidenAnsi(WithTrailingBackslash(folder)));
}

// The folder is fixed once Install is pressed: browsing while files are unpacked changes
// Edit1, not where this installation goes or where its links point.
void TForm1::Button1Click(TObject*) {
  if (installing_) return;
  const std::string folder = FolderOfEdit1();
  if (folder.empty()) return ShowWarningBox(Handle(), texts::FolderMissing);
  RefuseOpticalDrive(folder);
  installing_ = true;
  const Result<bool> extracted = Extract(folder);
  installing_ = false;
  if (closeRequested_) return Close();
  if (!extracted) return ReportError(extracted.error());
  if (!*extracted) ShowFailureAndExit(texts::NotRecognised);
  if (const Status links = CreateLinks(folder); !links) return ReportError(links.error());
  ShowInstalledBox(texts::Installed);
  Close();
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
  const std::string typed = NarrowToAnsi(Edit1.Text());
  if (typed.empty()) return typed;
  const std::string folder = WithTrailingBackslash(typed);
  if (folder != typed) Edit1.SetText(WidenAnsi(folder));
  return folder;
}

// Windows answers for a root directory with its backslash ("C:\", "\\srv\pub\"); with no drive
// in the text it answers for the current directory's.
void TForm1::RefuseOpticalDrive(const std::string& folder) {
  const std::string root = DriveRootOf(folder);
  if (GetDriveTypeA(root.empty() ? nullptr : root.c_str()) == DRIVE_CDROM) ShowFatalError(texts::CdRomRefused);
}

Result<bool> TForm1::Extract(const std::string& folder) {
  DialogMessagePump pump(Handle());
  LabelStatus status(Label2);
  const ExtractEnvironment environment{NativeFileSystem(), OwnExecutablePath(), pump};
  return ExtractPayload(environment, PayloadOffset, folder, "", status);
}

Status TForm1::CreateLinks(const std::string& folder) {
  const std::string target = folder + texts::ProgramExe;
  if (CheckBox1.Checked()) {
    if (Status made = CreateShortcut(true, target, "", texts::ProgramTitle); !made) return made;
  }
  if (CheckBox2.Checked()) return CreateShortcut(false, target, "", texts::ProgramTitle);
  return {};
}

// Damaged compressed data ends the installer with code 1 and no message; any other error is
// shown while the dialog stays open, with what was written left on disk.
void TForm1::ReportError(const Error& error) {
  if (error.kind == ErrorKind::Damaged) EndProgram(1);
  ShowErrorBox(Handle(), error);
}

}  // namespace szybki::app
