// The installer's command line, for administrators who install from a script: the unattended run
// (/S), its folder (/D=), the links it leaves out, its log, and the list of switches (/?). An empty
// command line is the dialog, as always. Portable, so every rule is table-tested natively.
//
// The rules, as NSIS installers have taught administrators to write them:
// - Switches are separated by spaces or tabs and may come in any order. Their names are matched
//   without regard to letter case (/S and /s alike), as Windows programs' switches usually are;
//   the values after "=" are kept as written.
// - /D=PATH is the last thing on the line. Everything after "/D=" is the folder, spaces and all,
//   without quotes (a quote in it is refused: Windows names cannot hold one). Trailing spaces are
//   dropped.
// - Double quotes group a value with spaces ("/LOG=C:\my logs\setup.log" or /LOG="C:\my logs\x.log");
//   they are removed. A backslash is an ordinary character (paths end with one), never an escape.
//   An unclosed quote is refused rather than read to the end of the line.
// - /D=, /LOG=, /NOSTARTMENU and /NODESKTOP act on the unattended run only: without /S they are
//   refused. /? wins over everything else on the line. A switch given twice with the same meaning
//   is taken once; /D= or /LOG= given twice is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace szybki {

struct InstallerCommandLine {
  bool silent = false;           // /S: no window and no box, the exit code tells the end
  bool help = false;             // /?: a box listing the switches
  std::string folder;            // /D=: the target folder, as written; "" for the proposed one
  bool programsMenuLink = true;  // cleared by /NOSTARTMENU
  bool desktopLink = true;       // cleared by /NODESKTOP
  std::string logFile;           // /LOG=: the file to write the run's lines into; "" for none

  // Nothing was asked for: the dialog.
  bool ShowsDialog() const { return !silent && !help; }
  bool operator==(const InstallerCommandLine&) const = default;
};

// Why a command line is refused. The installer words each for its user.
enum class CommandLineFault : uint8_t {
  UnknownSwitch,  // a word that is none of the switches
  MissingValue,   // "/D=" or "/LOG=" with nothing after it
  Repeated,       // /D= or /LOG= a second time
  FolderNotLast,  // something after a quoted "/D=..."
  QuoteInFolder,  // a quote in the folder of /D=
  UnclosedQuote,  // a quote opened and never closed
  NeedsSilent,    // a switch of the unattended run without /S
  Unconvertible,  // a broken UTF-16 character (a lone surrogate; found by the caller, which converts)
};

struct CommandLineError {
  CommandLineFault fault;
  std::string word;     // the switch or word concerned, as written; "" where none
  bool silent = false;  // /S was among the words: the refusal shows no box either
};

// `arguments` is the command line after the program's own name, in the ANSI code page.
std::expected<InstallerCommandLine, CommandLineError> ParseInstallerCommandLine(std::string_view arguments);

}  // namespace szybki
