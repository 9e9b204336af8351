// The table of pack's options and the two readers of it that live here: the command line's
// registration (CLI11) and the merge of the command line over a project file.
#include "cli/pack_options.h"

#include <algorithm>
#include <limits>

#include "cli/console_text.h"
#include "format/installer_settings.h"

namespace szybki::cli {

namespace {

const std::vector<PackOption>& Table() {
  static const std::vector<PackOption> table = [] {
    const InstallerSettings defaults;
    static const std::string title =
        "The program's name in the dialog and the links' name (default: " + defaults.title + ")";
    static const std::string exe = "The packed file the links start (default: " + defaults.exe + ")";
    static const std::string folder =
        "The folder proposed under Program Files, one name (default: " + defaults.folder + ")";
    static const std::string titleValue = "\"" + defaults.title + "\"";
    static const std::string folderValue = "\"" + defaults.folder + "\"";
    const char* settings = "Installer settings";
    const char* signing = "Signing";
    return std::vector<PackOption>{
        {.key = "source",
         .kind = OptionKind::Path,
         .field = &PackOptions::source,
         .help = "Folder whose files the installer carries",
         .flags = "FOLDER",
         .mustExist = MustExist::Folder,
         .example = "\"dist\""},
        {.key = "from-lzh",
         .kind = OptionKind::Path,
         .field = &PackOptions::fromLzh,
         .help = "Carry the members of this LHA archive instead",
         .mustExist = MustExist::File,
         .example = "\"program.lzh\""},
        {.key = "output",
         .kind = OptionKind::Path,
         .field = &PackOptions::output,
         .help = "The installer to write (OUT)",
         .flags = "-o,--output",
         .example = "\"setup.exe\""},
        {.key = "exclude",
         .kind = OptionKind::Patterns,
         .field = &PackOptions::exclude,
         .help = "Leave out the files this glob matches (relative to FOLDER, \"/\" between folders; "
                 "\"*.pdb\", \"tests/\"); repeatable",
         .initValue = "[]"},
        {.key = "level",
         .kind = OptionKind::Choice,
         .field = &PackOptions::level,
         .help = "Compression: default; fast (faster, a little larger) or best (smallest, slower)",
         .flagPerChoice = true,
         .choices = {"default", "fast", "best"},
         .choiceHelp = {"Compress faster, a little larger", "Compress smallest, slower"},
         .initValue = "\"default\""},
        {.key = "codepage",
         .kind = OptionKind::Number,
         .field = &PackOptions::codePage,
         .help = "ANSI code page of the installer's names (1250, 1251 or 1252)",
         .choices = {"1250", "1251", "1252"},
         .initValue = "1250"},
        {.key = "threads",
         .kind = OptionKind::Number,
         .field = &PackOptions::threads,
         .help = "Compress on N threads (default: every hardware thread; 1: one at a time); the installer's "
                 "bytes are the same for every N",
         .min = 1,
         .example = "4"},
        {.key = "stub",
         .kind = OptionKind::Path,
         .field = &PackOptions::stub,
         .help = "Installer stub to use (a 32-bit Windows program of at most 151961 bytes) instead of the "
                 "built-in one",
         .mustExist = MustExist::File,
         .example = "\"szybki-stub.exe\""},
        {.key = "quiet",
         .kind = OptionKind::Flag,
         .field = &PackOptions::quiet,
         .help = "Print nothing but errors",
         .flags = "-q,--quiet",
         .initValue = "false"},
        {.key = "title",
         .kind = OptionKind::Text,
         .field = &PackOptions::title,
         .help = title.c_str(),
         .group = settings,
         .initValue = titleValue.c_str()},
        {.key = "exe",
         .kind = OptionKind::Text,
         .field = &PackOptions::exe,
         .help = exe.c_str(),
         .group = settings,
         .example = "\"bin/program.exe\""},
        {.key = "folder",
         .kind = OptionKind::Text,
         .field = &PackOptions::folder,
         .help = folder.c_str(),
         .group = settings,
         .initValue = folderValue.c_str()},
        {.key = "links",
         .kind = OptionKind::Choice,
         .field = &PackOptions::links,
         .help = "The links' file extension: pif (the default) or lnk",
         .group = settings,
         .choices = {"pif", "lnk"},
         .initValue = "\"pif\""},
        {.key = "uninstaller",
         .kind = OptionKind::Flag,
         .field = &PackOptions::uninstaller,
         .help = "Also install an uninstaller and register the program with Windows' list of installed programs",
         .group = settings,
         .initValue = "false"},
        {.key = "version",
         .kind = OptionKind::Text,
         .field = &PackOptions::version,
         .help = "The program's version: in the installer's version resource, and in that registration (with "
                 "--uninstaller)",
         .group = settings,
         .example = "\"1.0\""},
        {.key = "publisher",
         .kind = OptionKind::Text,
         .field = &PackOptions::publisher,
         .help = "The program's publisher: in the installer's version resource (CompanyName, and LegalCopyright "
                 "unless a copyright is given), and in that registration (with --uninstaller)",
         .group = settings,
         .example = "\"My Company\""},
        {.key = "copyright",
         .kind = OptionKind::Text,
         .field = &PackOptions::copyright,
         .help = "The installer version resource's LegalCopyright (default: the publisher)",
         .group = settings,
         .example = "\"(c) My Company\""},
        {.key = "icon",
         .kind = OptionKind::Path,
         .field = &PackOptions::icon,
         .help = "The program's icon (.ico) for the installer and its uninstaller: as many of its images as fit, "
                 "16, 32 and 48 pixels first",
         .group = settings,
         .mustExist = MustExist::File,
         .example = "\"program.ico\""},
        {.key = "sign",
         .kind = OptionKind::Text,
         .field = &PackOptions::sign,
         .help = "Sign the uninstaller the installer carries, then the installer: COMMAND is run without a shell, "
                 "{file} standing for the file to sign in place; it must end with exit code 0",
         .group = signing,
         .example = "\"./sign.sh {file}\""},
        {.key = "export-uninstaller",
         .kind = OptionKind::Path,
         .field = &PackOptions::exportUninstaller,
         .help = "Write the uninstaller an installer of these settings carries to FILE (for a signing service "
                 "outside the build); without FOLDER and -o nothing else is done",
         .group = signing,
         .example = "\"Odinstaluj.exe\""},
        {.key = "uninstaller-image",
         .kind = OptionKind::Path,
         .field = &PackOptions::uninstallerImage,
         .help = "Carry FILE, the exported uninstaller once signed, instead of the built-in one",
         .group = signing,
         .mustExist = MustExist::File,
         .example = "\"Odinstaluj-signed.exe\""},
    };
  }();
  return table;
}

std::string ChoicesText(const PackOption& option) {
  std::string text;
  for (std::string_view choice : option.choices) text += (text.empty() ? "" : ", ") + std::string(choice);
  return text;
}

std::string LongFlag(const PackOption& option) { return "--" + std::string(option.key); }

// A CLI11 check of a number or choice in the table's own words.
CLI::Validator TableCheck(const PackOption& option) {
  return CLI::Validator(
      [&option](std::string& text) -> std::string {
        if (option.kind == OptionKind::Choice) return ChoiceProblem(option, text);
        long long value = 0;
        if (!CLI::detail::lexical_cast(text, value)) return "\"" + text + "\" is not a number";
        return NumberProblem(option, value);
      },
      "");
}

void AddLevelFlags(CLI::App& pack, const PackOption& option, PackOptions& given) {
  CLI::Option* previous = nullptr;
  for (size_t i = 1; i < option.choices.size(); ++i) {
    const std::string_view choice = option.choices[i];
    CLI::Option* added = pack.add_flag_callback(
        "--" + std::string(choice),
        [&given, &option, choice] { given.*std::get<TextField>(option.field) = std::string(choice); },
        option.choiceHelp.at(i - 1));
    if (previous != nullptr) added->excludes(previous);
    previous = added;
  }
}

void AddOne(CLI::App& pack, const PackOption& option, PackOptions& given) {
  const std::string flags = option.flags != nullptr ? option.flags : LongFlag(option);
  CLI::Option* added = nullptr;
  switch (option.kind) {
    case OptionKind::Text:
    case OptionKind::Path:
    case OptionKind::Choice: {
      if (option.flagPerChoice) return AddLevelFlags(pack, option, given);
      const TextField field = std::get<TextField>(option.field);
      added = pack.add_option_function<std::string>(
          flags, [&given, field](const std::string& value) { given.*field = value; }, option.help);
      if (option.kind == OptionKind::Choice) {
        std::string names;
        for (std::string_view choice : option.choices) names += (names.empty() ? "" : "|") + std::string(choice);
        added->check(TableCheck(option))->type_name(names);
      }
      if (option.mustExist == MustExist::File) added->check(ExistingFile());
      if (option.kind == OptionKind::Path && option.mustExist == MustExist::No) added->type_name("FILE");
      break;
    }
    case OptionKind::Flag: {
      const FlagField field = std::get<FlagField>(option.field);
      added = pack.add_flag_callback(
          flags, [&given, field] { given.*field = true; }, option.help);
      break;
    }
    case OptionKind::Number: {
      const NumberField field = std::get<NumberField>(option.field);
      added = pack.add_option_function<int>(
                      flags, [&given, field](const int& value) { given.*field = value; }, option.help)
                  ->check(TableCheck(option))
                  ->type_name("N");
      break;
    }
    case OptionKind::Patterns: {
      const PatternsField field = std::get<PatternsField>(option.field);
      added =
          pack.add_option_function<std::vector<std::string>>(
                  flags, [&given, field](const std::vector<std::string>& value) { given.*field = value; }, option.help)
              ->expected(1)
              ->allow_extra_args(false)
              ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
              ->type_name("PATTERN");
      break;
    }
  }
  added->group(option.group);
}

template <class T>
void TakeOver(std::optional<T>& merged, const std::optional<T>& commandLine) {
  if (commandLine) merged = commandLine;
}

}  // namespace

std::span<const PackOption> PackOptionTable() { return Table(); }

const PackOption* FindPackOption(std::string_view key) {
  const auto& table = Table();
  const auto found = std::find_if(table.begin(), table.end(), [&](const PackOption& o) { return o.key == key; });
  return found == table.end() ? nullptr : &*found;
}

std::string NumberProblem(const PackOption& option, long long value) {
  if (!option.choices.empty()) {
    const std::string text = std::to_string(value);
    if (std::find(option.choices.begin(), option.choices.end(), text) != option.choices.end()) return {};
    return text + " is not one of " + ChoicesText(option);
  }
  const long long max = option.max > 0 ? option.max : std::numeric_limits<int>::max();
  if (value >= option.min && value <= max) return {};
  if (option.max == 0)
    return std::to_string(value) + " is out of range: give " + std::to_string(option.min) + " or more";
  return std::to_string(value) + " is out of range: give a number from " + std::to_string(option.min) + " to " +
         std::to_string(option.max);
}

std::string ChoiceProblem(const PackOption& option, std::string_view value) {
  if (std::find(option.choices.begin(), option.choices.end(), value) != option.choices.end()) return {};
  return "\"" + std::string(value) + "\" is not one of " + ChoicesText(option);
}

void AddPackOptions(CLI::App& pack, PackOptions& given) {
  for (const PackOption& option : Table()) AddOne(pack, option, given);
}

PackOptions OverFile(const PackOptions& commandLine, const PackOptions& file) {
  PackOptions merged = file;
  if (commandLine.source || commandLine.fromLzh) merged.source = merged.fromLzh = std::nullopt;
  for (const PackOption& option : Table()) {
    std::visit([&](auto field) { TakeOver(merged.*field, commandLine.*field); }, option.field);
  }
  return merged;
}

}  // namespace szybki::cli
