// The checks of the packager's settings: each text converted exactly to the installer's code page,
// measured against its room in the settings record, and held to the name rule where it becomes a
// name on the installing machine (the link's file, the proposed folder, the link's target).
#include "pack/settings_options.h"

#include <algorithm>
#include <array>

#include "format/codepage.h"
#include "format/entry_name.h"
#include "format/settings_record.h"

namespace szybki {
namespace {

// Ties a setting to the option name its errors quote and to its limit, which counts bytes after
// conversion, not UTF-8 bytes or characters.
struct TextOption {
  const char* option;  // "--title"
  size_t room;         // bytes in the record
};

std::string Quoted(const TextOption& text, std::string_view utf8) {
  return std::string(text.option) + " \"" + std::string(utf8) + "\"";
}

// A code page that has every character, to advise, or 0.
int CodePageWithAll(std::string_view utf8) {
  // The first code page that converts the whole text wins, so the order decides the advice when
  // several would do. "Łódź" refused for 1252 gets 1250.
  for (int codePage : {1250, 1251, 1252}) {
    if (Utf8ToCodePage(utf8, codePage)) return codePage;
  }
  return 0;
}

// Converts first and measures second, because the record holds code page bytes: "ż" is two bytes
// in UTF-8 but one in Windows-1250, so measuring the input would refuse titles that fit.
Result<std::string> Converted(const TextOption& text, std::string_view utf8, int codePage) {
  Result<std::string> converted = Utf8ToCodePage(utf8, codePage);
  if (!converted) {
    const int other = CodePageWithAll(utf8);
    const std::string advice =
        other != 0 ? "; code page " + std::to_string(other) + " has them all (--codepage " + std::to_string(other) + ")"
                   : "; no code page the installer supports has them all";
    return Fail(ErrorKind::Unsupported, Quoted(text, utf8) + ": not every character of it is in code page " +
                                            std::to_string(codePage) + ", the installer's (--codepage)" + advice);
  }
  // A text of exactly `room` bytes is accepted.
  if (converted->size() > text.room)
    return Fail(ErrorKind::Unsupported, Quoted(text, utf8) + ": " + std::to_string(converted->size()) +
                                            " bytes in code page " + std::to_string(codePage) + "; at most " +
                                            std::to_string(text.room) + " fit in the installer");
  return converted;
}

// The title names the links: "<title>.pif" must be one safe file name.
Status CheckTitle(const TextOption& text, std::string_view utf8, const InstallerSettings& settings) {
  // The check sees the converted title together with the link extension, since the file name they
  // form is what has to be valid. A null result means no problem; otherwise it is a phrase that
  // completes the message.
  const char* problem = TitleProblem(settings.title, settings.links);
  if (problem == nullptr) return {};
  // This name is in code page bytes, so it goes back through CodePageToUtf8 before joining a
  // message that is otherwise UTF-8.
  const std::string linkName = settings.title + LinkExtensionText(settings.links);
  return Fail(ErrorKind::Unsafe, Quoted(text, utf8) + ": the title is the links' file name, and \"" +
                                     CodePageToUtf8(linkName, settings.codePage) + "\" " + problem);
}

// Takes the text twice: `utf8` as the user typed it, for quoting, and `folder` as converted, for
// checking. The exe and registry checks below follow the same pattern.
Status CheckFolder(const TextOption& text, std::string_view utf8, const std::string& folder) {
  const char* problem = FolderProblem(folder);
  if (problem == nullptr) return {};
  return Fail(ErrorKind::Unsafe, Quoted(text, utf8) + ": not one safe folder name: it " + problem);
}

Status CheckExe(const TextOption& text, std::string_view utf8, const std::string& exe) {
  const char* problem = ExeProblem(exe);
  if (problem == nullptr) return {};
  return Fail(ErrorKind::Unsafe, Quoted(text, utf8) + ": not a name a packed file can have: it " + problem);
}

// The problem text follows the colon directly here, without the "it" that the folder and exe
// messages put before theirs.
Status CheckRegistryText(const TextOption& text, std::string_view utf8, const std::string& value) {
  const char* problem = RegistryTextProblem(value);
  if (problem == nullptr) return {};
  return Fail(ErrorKind::Unsafe, Quoted(text, utf8) + ": " + problem);
}

constexpr TextOption TitleOption{"--title", MaxTitleBytes};
constexpr TextOption ExeOption{"--exe", MaxExeBytes};
constexpr TextOption FolderOption{"--folder", MaxFolderBytes};
constexpr TextOption VersionOption{"--version", MaxVersionBytes};
constexpr TextOption PublisherOption{"--publisher", MaxPublisherBytes};

// Converts a given text into `out`. An empty one is refused, for every text: the installer needs
// a title, exe and folder, and an empty version or publisher would be dropped without a word (the
// registration leaves an empty value out), so the packager who typed it is told instead.
Status Take(const TextOption& text, const std::optional<std::string>& given, int codePage, std::string& out) {
  if (!given) return {};
  if (given->empty())
    return Fail(ErrorKind::Usage, std::string(text.option) + " is empty; give a text, or leave the option out");
  Result<std::string> converted = Converted(text, *given, codePage);
  if (!converted) return std::unexpected(converted.error());
  out = std::move(*converted);
  return {};
}

}  // namespace

Result<InstallerSettings> SettingsFromOptions(const SettingsOptions& options, int codePage) {
  InstallerSettings settings;
  settings.codePage = static_cast<uint16_t>(codePage);
  settings.links = options.links;
  settings.uninstaller = options.uninstaller;
  const std::array<Status, 5> taken{
      Take(TitleOption, options.title, codePage, settings.title),
      Take(ExeOption, options.exe, codePage, settings.exe),
      Take(FolderOption, options.folder, codePage, settings.folder),
      Take(VersionOption, options.version, codePage, settings.version),
      Take(PublisherOption, options.publisher, codePage, settings.publisher),
  };
  for (const Status& status : taken) {
    if (!status) return std::unexpected(status.error());
  }
  const std::string defaultTitle = InstallerSettings{}.title;
  const std::array<Status, 5> checked{
      CheckTitle(TitleOption, options.title.value_or(defaultTitle), settings),
      CheckExe(ExeOption, options.exe.value_or(settings.exe), settings.exe),
      CheckFolder(FolderOption, options.folder.value_or(settings.folder), settings.folder),
      CheckRegistryText(VersionOption, options.version.value_or(""), settings.version),
      CheckRegistryText(PublisherOption, options.publisher.value_or(""), settings.publisher),
  };
  for (const Status& status : checked) {
    if (!status) return std::unexpected(status.error());
  }
  return settings;
}

// Expects an exe already in code page bytes, as SettingsFromOptions leaves it, and entry names in
// the same code page. On failure the settings stay unchanged.
Status MatchExeToEntry(InstallerSettings& settings, std::span<const std::string> names) {
  const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
    return SameEntryName(name, settings.exe, settings.codePage);
  });
  if (found == names.end())
    return Fail(ErrorKind::Unsupported, "--exe \"" + CodePageToUtf8(settings.exe, settings.codePage) +
                                            "\": no packed file has this name (the links start it, so it must be "
                                            "one of the installer's files, relative to the folder packed)");
  // Replaces the user's spelling with the stored one: "bin/gra.EXE" becomes "Bin\Gra.exe" when
  // that is the entry.
  settings.exe = *found;
  return {};
}

Status RefuseUninstallerClash(const InstallerSettings& settings, std::span<const std::string> names) {
  if (!settings.uninstaller) return {};
  for (const std::string& name : names) {
    // The whole entry name is compared, so Odinstaluj.exe inside a subfolder is no clash.
    if (SameEntryName(name, UninstallerName, settings.codePage))
      return Fail(ErrorKind::Unsupported, "--uninstaller: the packed file \"" +
                                              CodePageToUtf8(name, settings.codePage) +
                                              "\" has the uninstaller's name; rename it or leave --uninstaller out");
  }
  return {};
}

}  // namespace szybki
