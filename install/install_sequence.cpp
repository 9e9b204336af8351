// RunInstall: every check comes before anything is written, links only after every file, the
// uninstaller only after every link (it records them), and each ending shows its one box.
#include "install/install_sequence.h"

#include "install/install_paths.h"

namespace szybki {
namespace {

// Damaged compressed data ends the installer with code 1 and no message; any other error is
// shown while the dialog stays open, with what was written left on disk.
void ReportError(const Error& error, InstallSeams& seams) {
  if (error.kind == ErrorKind::Damaged) return seams.EndProgram(1);
  seams.ShowError(error);
}

void EndWith(InstallBox box, const char* text, InstallSeams& seams) {
  seams.Show(box, text);
  seams.ExitAtOnce(0);
}

// The Programs-menu link first, then the Desktop icon; the first error stops the rest.
Status CreateLinks(const InstallRequest& request, const InstallTexts& texts, InstallSeams& seams) {
  const std::string target = request.folder + texts.programExe;
  if (request.programsMenuLink) {
    if (Status made = seams.CreateLink(LinkFolder::ProgramsMenu, target, texts.programTitle); !made) return made;
  }
  if (request.desktopLink) return seams.CreateLink(LinkFolder::Desktop, target, texts.programTitle);
  return {};
}

}  // namespace

void RunInstall(const InstallRequest& request, const InstallTexts& texts, InstallSeams& seams) {
  if (request.folder.empty()) return seams.Show(InstallBox::Warning, texts.folderMissing);
  if (seams.IsOpticalDrive(DriveRootOf(request.folder))) return EndWith(InstallBox::Fatal, texts.cdRomRefused, seams);
  const Result<bool> extracted = seams.Extract(request.folder);
  if (seams.CloseRequested()) return seams.Close();
  if (!extracted) return ReportError(extracted.error(), seams);
  if (!*extracted) return EndWith(InstallBox::Failure, texts.notRecognised, seams);
  if (const Status links = CreateLinks(request, texts, seams); !links) return ReportError(links.error(), seams);
  if (request.uninstaller) {
    if (const Status set = seams.SetUpUninstaller(request); !set) return ReportError(set.error(), seams);
  }
  seams.Show(InstallBox::Installed, texts.installed);
  seams.Close();
}

}  // namespace szybki
