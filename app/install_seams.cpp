// Each seam of the install sequence as the stub meets it on Windows.
#include "app/install_seams.h"

#include "app/label_status.h"
#include "app/message_boxes.h"
#include "app/own_executable.h"
#include "app/program_end.h"
#include "app/texts.h"
#include "extract/payload_reader.h"
#include "format/payload_format.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "shell/fatal_error.h"

namespace szybki::app {
namespace {

constexpr InstallTexts InstallTextsOfStub{texts::FolderMissing, texts::CdRomRefused, texts::NotRecognised,
                                          texts::Installed,     texts::ProgramExe,   texts::ProgramTitle};
constexpr LabelTexts LabelTextsOfStub{texts::Unpacking, texts::Unpacked, texts::Refused};

// At namespace scope: a function-local static would pull in the exception runtime's guards.
FatalErrorBox fatalBox(texts::FatalCaption);

}  // namespace

bool IsOnOpticalDrive(const std::string& root) {
  return GetDriveTypeA(root.empty() ? nullptr : root.c_str()) == DRIVE_CDROM;
}

const InstallTexts& TForm1::InstallSeamsOfForm::Texts() { return InstallTextsOfStub; }

bool TForm1::InstallSeamsOfForm::IsOpticalDrive(const std::string& root) { return IsOnOpticalDrive(root); }

// While it runs the dialog's messages are handled: Install is ignored and a close request waits.
Result<bool> TForm1::InstallSeamsOfForm::Extract(const std::string& folder) {
  DialogMessagePump pump(form_.Handle());
  LabelStatus status(form_.Label2, LabelTextsOfStub);
  const ExtractEnvironment environment{NativeFileSystem(), OwnExecutablePath(), pump};
  form_.installing_ = true;
  Result<bool> extracted = ExtractPayload(environment, PayloadOffset, folder, "", status);
  form_.installing_ = false;
  return extracted;
}

Status TForm1::InstallSeamsOfForm::CreateLink(LinkFolder where, const std::string& targetPath,
                                              const std::string& linkName) {
  const ShortcutSeams seams{NativeShellLinkFactory(), NativeRegistrySource(), NativeFileSystem(), fatalBox,
                            texts::NoShellFolder};
  return CreateShortcut(where, targetPath, "", linkName, seams);
}

void TForm1::InstallSeamsOfForm::Show(InstallBox box, const std::string& text) {
  switch (box) {
    case InstallBox::Warning:
      return ShowWarningBox(form_.Handle(), text);
    case InstallBox::Installed:
      return ShowInstalledBox(text);
    case InstallBox::Failure:
      return ShowFailureBox(text);
    case InstallBox::Fatal:
      return ShowFatalBox(text);
  }
}

void TForm1::InstallSeamsOfForm::ShowError(const Error& error) { ShowErrorBox(form_.Handle(), error); }

void TForm1::InstallSeamsOfForm::EndProgram(int exitCode) { app::EndProgram(exitCode); }

void TForm1::InstallSeamsOfForm::ExitAtOnce(unsigned exitCode) { ExitProcessAtOnce(exitCode); }

}  // namespace szybki::app
