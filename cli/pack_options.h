// Every option of `szybki pack`, in one table that the command line and the project file both
// read: its key in the file (and its long option, "--" + key), the kind of value, its help, its
// default. Adding an option is adding its field below and its row in PackOptionTable().
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace szybki::cli {

// What the packager gave, from the command line or a project file; nothing given is nullopt.
struct PackOptions {
  std::optional<std::string> source;   // the folder packed
  std::optional<std::string> fromLzh;  // or an LHA archive
  std::optional<std::string> output;
  std::optional<std::string> stub;
  std::optional<std::string> level;  // fast, default, best
  std::optional<bool> quiet;
  std::optional<int> threads;
  std::optional<int> codePage;
  std::optional<std::vector<std::string>> exclude;
  // The installer's settings, texts in this system's letters.
  std::optional<std::string> title;
  std::optional<std::string> exe;
  std::optional<std::string> folder;
  std::optional<std::string> links;  // pif, lnk
  std::optional<bool> uninstaller;
  std::optional<std::string> version;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;  // the version resource's LegalCopyright
  std::optional<std::string> icon;       // the program's .ico
  // Signing: the command, the uninstaller to export, the signed uninstaller to carry.
  std::optional<std::string> sign;
  std::optional<std::string> exportUninstaller;
  std::optional<std::string> uninstallerImage;
};

enum class OptionKind {
  Text,      // a string
  Path,      // a string naming a file or folder; in a project file, relative to the file
  Flag,      // on the command line present or not; in a file true or false
  Number,    // an integer, within [min, max] or one of `choices`
  Choice,    // one string of `choices`
  Patterns,  // strings, the option repeatable
};

// A path that must exist when it is given.
enum class MustExist { No, File, Folder };

using TextField = std::optional<std::string> PackOptions::*;
using FlagField = std::optional<bool> PackOptions::*;
using NumberField = std::optional<int> PackOptions::*;
using PatternsField = std::optional<std::vector<std::string>> PackOptions::*;
using OptionField = std::variant<TextField, FlagField, NumberField, PatternsField>;

struct PackOption {
  std::string_view key;  // in the project file; the long option is "--" + key
  OptionKind kind;
  OptionField field;
  const char* help;
  const char* group = "Options";
  // CLI11's names when they are not "--" + key: "-o,--output", "FOLDER" (positional); a Choice
  // with flagPerChoice has one flag per choice but the first ("--fast", "--best") instead.
  const char* flags = nullptr;
  bool flagPerChoice = false;
  std::vector<std::string_view> choices = {};
  std::vector<const char*> choiceHelp = {};  // with flagPerChoice: each flag's help, from the second choice
  int min = 0;
  int max = 0;  // 0: none
  MustExist mustExist = MustExist::No;
  // The value `szybki init` writes, as TOML; nullptr when there is no fixed default (the key is
  // then written commented out, with `example`).
  const char* initValue = nullptr;
  const char* example = nullptr;
};

std::span<const PackOption> PackOptionTable();
const PackOption* FindPackOption(std::string_view key);

// Why a value does not suit the option, said in words for both the command line and the file
// ("a number from 1 up", "one of pif, lnk"); empty when it suits.
std::string NumberProblem(const PackOption& option, long long value);
std::string ChoiceProblem(const PackOption& option, std::string_view value);

// Every row of the table as an option of `pack`, filling `given`.
void AddPackOptions(CLI::App& pack, PackOptions& given);

// The command line's options over the file's: each option given on the command line replaces the
// file's (a source of either kind, FOLDER or --from-lzh, replaces the file's source of either kind).
PackOptions OverFile(const PackOptions& commandLine, const PackOptions& file);

}  // namespace szybki::cli
