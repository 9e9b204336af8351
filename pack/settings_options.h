// The packager's settings as `szybki pack` takes them (texts in UTF-8), checked and turned into
// the InstallerSettings an installer carries (texts in its code page). Every refusal names the
// option, and all of it happens before anything is compressed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/installer_settings.h"
#include "platform/error.h"

namespace szybki {

// What was given; a text not given keeps its default.
struct SettingsOptions {
  std::optional<std::string> title;
  std::optional<std::string> exe;
  std::optional<std::string> folder;
  std::optional<std::string> version;
  std::optional<std::string> publisher;
  LinkExtension links = LinkExtension::Pif;
  bool uninstaller = false;
};

// The settings in `codePage`, or the first problem: a Usage error for an empty text; else an Unsupported error for a
// text that does not convert exactly to the code page or is longer than its room in the installer, an Unsafe one for a
// title that cannot be a link's file name (title plus extension, by the name rule), a folder that is not one safe
// folder name, an exe that is no safe entry name, a version or publisher with a control character.
Result<InstallerSettings> SettingsFromOptions(const SettingsOptions& options, int codePage);

// The exe made the packed file it names, spelt as that entry is stored (its letter case and
// separators), matched as Windows would open it on a machine of the settings' code page; an
// Unsupported error naming --exe when no entry of `names` is it.
Status MatchExeToEntry(InstallerSettings& settings, std::span<const std::string> names);

// With the uninstaller asked for, no packed file may be the one it is written as (UninstallerName
// in the target folder, as Windows matches names): an Unsupported error naming it.
Status RefuseUninstallerClash(const InstallerSettings& settings, std::span<const std::string> names);

}  // namespace szybki
