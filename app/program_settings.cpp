#include "app/program_settings.h"

#include "app/own_executable.h"
#include "format/settings_record.h"
#include "platform/file_system.h"

namespace szybki::app {
namespace {

// At namespace scope: a function-local static would pull in the exception runtime's guards.
InstallerSettings settings;

}  // namespace

void LoadProgramSettings() {
  auto file = NativeFileSystem().OpenRead(OwnExecutablePath());
  if (!file) return;
  if (std::optional<InstallerSettings> read = ReadSettingsRecord(**file)) settings = std::move(*read);
}

const InstallerSettings& ProgramSettings() { return settings; }

}  // namespace szybki::app
