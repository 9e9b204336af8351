// The installer's switches: the line is cut into words, each word is one switch, and the rules
// that concern the line as a whole (/? first, /S for the unattended ones) come last.
#include "install/command_line.h"

#include <optional>

namespace szybki {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `word` begins with `name` (upper case), letter case aside.
bool StartsWithSwitch(std::string_view word, std::string_view name) {
  if (word.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Upper(word[i]) != name[i]) return false;
  }
  return true;
}

bool IsSwitch(std::string_view word, std::string_view name) {
  return word.size() == name.size() && StartsWithSwitch(word, name);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What the line is made of, word by word, and the first fault met.
struct Reading {
  InstallerCommandLine line;
  std::optional<CommandLineError> fault;
  bool folderSeen = false;
  bool logSeen = false;
  std::string unattendedWord;  // the first switch that needs /S

  void Refuse(CommandLineFault fault_, std::string_view word) {
    if (!fault) fault = CommandLineError{fault_, std::string(word)};
  }
};

// A value switch ("/D=", "/LOG="): its value once, never empty.
void TakeValue(Reading& r, std::string_view word, size_t nameLength, bool& seen, std::string& value) {
  if (seen) return r.Refuse(CommandLineFault::Repeated, word.substr(0, nameLength));
  seen = true;
  if (word.size() == nameLength) return r.Refuse(CommandLineFault::MissingValue, word);
  value = std::string(word.substr(nameLength));
}

void NoteUnattended(Reading& r, std::string_view word) {
  if (r.unattendedWord.empty()) r.unattendedWord = std::string(word);
}

void TakeFolder(Reading& r, std::string_view word) {
  NoteUnattended(r, word.substr(0, 3));
  if (word.find('"') != std::string_view::npos) return r.Refuse(CommandLineFault::QuoteInFolder, word);
  TakeValue(r, word, 3, r.folderSeen, r.line.folder);
}

void TakeWord(Reading& r, std::string_view word) {
  if (IsSwitch(word, "/S")) {
    r.line.silent = true;
  } else if (IsSwitch(word, "/?")) {
    r.line.help = true;
  } else if (IsSwitch(word, "/NOSTARTMENU")) {
    NoteUnattended(r, word);
    r.line.programsMenuLink = false;
  } else if (IsSwitch(word, "/NODESKTOP")) {
    NoteUnattended(r, word);
    r.line.desktopLink = false;
  } else if (StartsWithSwitch(word, "/LOG=")) {
    NoteUnattended(r, word.substr(0, 5));
    TakeValue(r, word, 5, r.logSeen, r.line.logFile);
  } else if (StartsWithSwitch(word, "/D=")) {
    TakeFolder(r, word);
  } else {
    r.Refuse(CommandLineFault::UnknownSwitch, word);
  }
}

// One word from `at`, its quotes removed; false when a quote stays open.
bool ReadWord(std::string_view text, size_t& at, std::string& word) {
  bool quoted = false;
  for (; at < text.size() && (quoted || !IsBlank(text[at])); ++at) {
    if (text[at] == '"') {
      quoted = !quoted;
    } else {
      word += text[at];
    }
  }
  return !quoted;
}

Reading Read(std::string_view text) {
  Reading r;
  size_t at = 0;
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) break;
    // NSIS's form: the rest of the line, spaces and all.
    if (StartsWithSwitch(text.substr(at), "/D=")) {
      TakeFolder(r, TrimTrailingBlanks(text.substr(at)));
      break;
    }
    std::string word;
    if (!ReadWord(text, at, word)) {
      r.Refuse(CommandLineFault::UnclosedQuote, word);
      break;
    }
    TakeWord(r, word);
    const bool quotedFolder = StartsWithSwitch(word, "/D=");
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (quotedFolder && at < text.size()) r.Refuse(CommandLineFault::FolderNotLast, word.substr(0, 3));
  }
  return r;
}

}  // namespace

std::expected<InstallerCommandLine, CommandLineError> ParseInstallerCommandLine(std::string_view arguments) {
  Reading r = Read(arguments);
  if (r.line.help) return InstallerCommandLine{.help = true};
  if (!r.fault && !r.line.silent && !r.unattendedWord.empty()) {
    r.Refuse(CommandLineFault::NeedsSilent, r.unattendedWord);
  }
  if (r.fault) {
    r.fault->silent = r.line.silent;
    return std::unexpected(*r.fault);
  }
  return r.line;
}

}  // namespace szybki
