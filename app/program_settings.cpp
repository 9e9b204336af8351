#include "app/program_settings.h"

#include "app/own_executable.h"
#include "format/settings_record.h"
#include "platform/file_system.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

// Texts of one code page (0: the machine's ANSI one) as UTF-8.
class CodePageNames final : public EntryNameMapper {
 public:
  std::string LocalName(std::string_view stored) const override {
    return NarrowToUtf8(WidenCodePage(std::string(stored), codePage));
  }
  unsigned codePage = 0;
};

// At namespace scope: a function-local static would pull in the exception runtime's guards.
InstallerSettings settings;
CodePageNames storedNames;
CodePageNames ansiNames;

}  // namespace

bool LoadProgramSettings() {
  auto file = NativeFileSystem().OpenRead(OwnExecutablePath());
  if (!file) return true;
  const SettingsRecordState state = ReadSettingsRecord(**file, settings);
  // Without a record: the defaults, all ASCII, and the names in the ANSI code page.
  if (state != SettingsRecordState::Valid) return state != SettingsRecordState::Damaged;
  storedNames.codePage = settings.codePage;
  for (std::string* text : {&settings.title, &settings.exe, &settings.folder, &settings.version, &settings.publisher})
    *text = storedNames.LocalName(*text);
  return true;
}

const InstallerSettings& ProgramSettings() { return settings; }

std::wstring ProgramTitleWide() { return WidenUtf8(settings.title); }

std::string ProgramFolderPart() { return settings.folder + "\\"; }

const char* ProgramLinkExtension() { return LinkExtensionText(settings.links); }

const EntryNameMapper& StoredNames() { return storedNames; }

const EntryNameMapper& AnsiNames() { return ansiNames; }

}  // namespace szybki::app
