// The install sequence's seams over Form1 and Win32: the drive type, the extraction into the
// dialog's label, the shell links, the dialog's boxes and the two ends of the process.
#pragma once

#include <string>

#include "app/dialog/unit1.h"
#include "install/install_sequence.h"
#include "install/uninstaller_setup.h"

namespace szybki::app {

// Windows answers for a root directory with its backslash ("C:\", "\\srv\pub\"); with no drive
// in the text it answers for the current directory's.
bool IsOnOpticalDrive(const std::string& root);

// After an install that `recorder` watched: Odinstaluj.exe and the program's entry, with the
// links the request asked for as they are on disk. For the dialog and the unattended run alike.
Status SetUpUninstallerAfter(const InstallRequest& request, UninstallRecorder& recorder);

class TForm1::InstallSeamsOfForm final : public InstallSeams {
 public:
  explicit InstallSeamsOfForm(TForm1& form);
  // The sequence's texts, from install/texts.h, and the program's names from its settings.
  static const InstallTexts& Texts();

  bool IsOpticalDrive(const std::string& root) override;
  Result<bool> Extract(const std::string& folder) override;
  bool CloseRequested() override { return form_.closeRequested_; }
  Status CreateLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) override;
  Status SetUpUninstaller(const InstallRequest& request) override;
  void Show(InstallBox box, const std::string& text) override;
  void ShowError(const Error& error) override;
  void Close() override { form_.Close(); }
  void EndProgram(int exitCode) override;
  void ExitAtOnce(unsigned exitCode) override;

 private:
  TForm1& form_;
  UninstallRecorder recorder_;  // watches Extract when the packager asked for the uninstaller
};

}  // namespace szybki::app
