// Each seam of the install sequence as the stub meets it on Windows.
#include "app/install_seams.h"

#include "app/dialog/label_status.h"
#include "app/message_boxes.h"
#include "app/own_executable.h"
#include "app/program_end.h"
#include "app/program_settings.h"
#include "app/uninstaller/uninstaller.h"
#include "extract/payload_reader.h"
#include "format/payload_format.h"
#include "install/texts.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/win32/wide_text.h"
#include "shell/fatal_error.h"
#include "shell/shell_folders.h"

namespace szybki::app {
namespace {

// The program's names come from the settings, read before the dialog is made.
InstallTexts InstallTextsOfStub{
    texts::FolderMissing, texts::CdRomRefused, texts::NotRecognised, texts::Installed, nullptr, nullptr};
constexpr LabelTexts LabelTextsOfStub{texts::Unpacking, texts::Unpacked, texts::Refused};

// At namespace scope: a function-local static would pull in the exception runtime's guards.
FatalErrorBox fatalBox(texts::FatalCaption);

// The link file CreateShortcut wrote for `where`, as it read back; nothing when none is there. The
// list keeps UTF-8 paths, which hold every name.
std::optional<InstalledLink> WrittenLink(LinkFolder where, const std::string& linkName) {
  const LinkNaming naming{ProgramLinkExtension()};
  const std::u16string saved = ShortcutPath(where, linkName, NativeRegistrySource(), naming);
  if (saved.empty()) return std::nullopt;
  return RecordLink(NativeFileSystem(), NarrowToUtf8(std::wstring(saved.begin(), saved.end())));
}

}  // namespace

const InstallTexts& TForm1::InstallSeamsOfForm::Texts() {
  InstallTextsOfStub.programExe = ProgramSettings().exe.c_str();
  InstallTextsOfStub.programTitle = ProgramSettings().title.c_str();
  return InstallTextsOfStub;
}

bool IsOnOpticalDrive(const std::string& root) {
  return GetDriveTypeW(root.empty() ? nullptr : WidenUtf8(root).c_str()) == DRIVE_CDROM;
}

TForm1::InstallSeamsOfForm::InstallSeamsOfForm(TForm1& form)
    : form_(form), recorder_(NativeFileSystem(), &StoredNames(), &AnsiNames()) {}

bool TForm1::InstallSeamsOfForm::IsOpticalDrive(const std::string& root) { return IsOnOpticalDrive(root); }

// While it runs the dialog's messages are handled: Install is ignored and a close request waits.
Result<bool> TForm1::InstallSeamsOfForm::Extract(const std::string& folder) {
  DialogMessagePump pump(form_.Handle());
  LabelStatus status(form_.Label2, LabelTextsOfStub);
  ExtractEnvironment environment{NativeFileSystem(), OwnExecutablePath(), pump, &StoredNames()};
  const UninstallerSetup setup = NativeUninstallerSetup();
  WatchForUninstaller(environment, recorder_, setup);
  form_.installing_ = true;
  Result<bool> extracted = ExtractPayload(environment, PayloadOffset, folder, "", status);
  form_.installing_ = false;
  return extracted;
}

Status TForm1::InstallSeamsOfForm::CreateLink(LinkFolder where, const std::string& targetPath,
                                              const std::string& linkName) {
  const ShortcutSeams seams{NativeShellLinkFactory(), NativeRegistrySource(), NativeFileSystem(), fatalBox,
                            texts::NoShellFolder};
  const LinkNaming naming{ProgramLinkExtension()};
  return CreateShortcut(where, targetPath, "", linkName, seams, naming);
}

Status SetUpUninstallerAfter(const InstallRequest& request, UninstallRecorder& recorder) {
  const InstallerSettings& settings = ProgramSettings();
  std::vector<InstalledLink> links;
  for (LinkFolder where : {LinkFolder::ProgramsMenu, LinkFolder::Desktop}) {
    const bool asked = where == LinkFolder::Desktop ? request.desktopLink : request.programsMenuLink;
    if (!asked) continue;
    if (std::optional<InstalledLink> link = WrittenLink(where, settings.title)) links.push_back(std::move(*link));
  }
  return SetUpUninstaller(NativeUninstallerSetup(), recorder, settings, std::move(links));
}

UninstallerSetup NativeUninstallerSetup() {
  return {NativeFileSystem(), NativeRegistrySource(), OwnExecutablePath(),
          RunsElevated() ? UninstallRoot::LocalMachine : UninstallRoot::CurrentUser};
}

void WatchForUninstaller(ExtractEnvironment& environment, UninstallRecorder& recorder, const UninstallerSetup& setup) {
  if (!ProgramSettings().uninstaller) return;
  recorder.WriteFirst(setup, ProgramSettings());
  environment.checked = &recorder;
}

Status TForm1::InstallSeamsOfForm::SetUpUninstaller(const InstallRequest& request) {
  return SetUpUninstallerAfter(request, recorder_);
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
