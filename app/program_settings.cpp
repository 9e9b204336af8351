#include "app/program_settings.h"

#include "app/own_executable.h"
#include "format/settings_record.h"
#include "platform/file_system.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

// At namespace scope: a function-local static would pull in the exception runtime's guards.
InstallerSettings settings;

}  // namespace

bool LoadProgramSettings() {
  auto file = NativeFileSystem().OpenRead(OwnExecutablePath());
  if (!file) return true;
  return ReadSettingsRecord(**file, settings) != SettingsRecordState::Damaged;
}

const InstallerSettings& ProgramSettings() { return settings; }

std::wstring ProgramTitleWide() { return WidenCodePage(settings.title, settings.codePage); }

std::string ProgramFolderPart() { return settings.folder + "\\"; }

const char* ProgramLinkExtension() { return LinkExtensionText(settings.links); }

}  // namespace szybki::app
