// The installer driven through the e2e session helpers.
#include "tests/security/install_run.h"

#include "app/dialog/control_ids.h"
#include "platform/win32/wide_text.h"
#include "tests/e2e/installer_builder.h"
#include "tests/e2e/installer_session.h"

namespace szybki::e2e {

// The steps run in order and fill the outcome as they go, so an early return leaves dialogShown
// false, both texts empty and exitCode without a value.
InstallOutcome InstallWithoutLinks(const std::string& installer, const std::string& target) {
  InstallOutcome outcome;
  InstallerSession session(installer);
  if (!session.Started() || session.WaitForDialog() == nullptr) return outcome;
  outcome.dialogShown = true;
  session.SetText(app::Edit1Id, WidenAnsi(target));
  session.SetChecked(app::CheckBox1Id, false);
  session.SetChecked(app::CheckBox2Id, false);
  session.Press(app::Button1Id);
  // Waits up to 60000 ms, one minute; if no box comes, both texts stay empty and the exit is still
  // waited for.
  if (const std::optional<MessageBoxSeen> box = session.WaitForBox(60000)) {
    outcome.boxCaption = box->caption;
    outcome.boxText = box->text;
    session.Answer(*box, IDOK);
  }
  outcome.exitCode = session.WaitForExit();
  return outcome;
}

// Compares one way only: extra files in `installed` do not count, and `why` is left untouched on
// success.
bool SameFiles(const std::string& source, const std::string& installed, std::string& why) {
  const std::string folder = installed.ends_with("\\") ? installed : installed + "\\";
  const std::vector<PayloadFile> files = ReadPayloadFolder(source);
  // Without this, an empty source would skip the loop and count as a match.
  if (files.empty()) {
    why = source + " holds no files";
    return false;
  }
  for (const PayloadFile& file : files) {
    // Checked before reading, so that an absent file is reported as missing, not as differing.
    if (GetFileAttributesA((folder + file.name).c_str()) == INVALID_FILE_ATTRIBUTES) {
      why = file.name + " is missing";
      return false;
    }
    if (ReadWholeFile(folder + file.name) != file.bytes) {
      why = file.name + " differs";
      return false;
    }
  }
  return true;
}

}  // namespace szybki::e2e
