#include "install/uninstaller_command.h"

namespace szybki {
namespace {

// Letters compared without their case bit; the switches' other characters ('/', '_', '=') keep
// theirs apart from any letter.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

// Hexadecimal digits, at most 16, nothing else; 0 for anything malformed.
uint64_t HexNumber(std::string_view digits) {
  // Sixteen digits fill the 64 bits; one more would push the first out at the top.
  if (digits.empty() || digits.size() > 16) return 0;
  uint64_t value = 0;
  for (char c : digits) {
    const char l = static_cast<char>(c | 0x20);  // the digits have that bit already
    const int digit = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    if (digit < 0) return 0;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace

UninstallerCommand ParseUninstallerCommand(std::string_view arguments) {
  UninstallerCommand command;
  size_t at = 0;
  while (at < arguments.size()) {
    while (at < arguments.size() && (arguments[at] == ' ' || arguments[at] == '\t')) ++at;
    size_t end = at;
    while (end < arguments.size() && arguments[end] != ' ' && arguments[end] != '\t') ++end;
    const std::string_view word = arguments.substr(at, end - at);
    at = end;
    if (word.empty()) continue;
    if (SameIgnoringCase(word, "/S")) {
      command.silent = true;
    } else if (word.size() > SecondRunSwitch.size() &&
               SameIgnoringCase(word.substr(0, SecondRunSwitch.size()), SecondRunSwitch)) {
      command.firstRun = HexNumber(word.substr(SecondRunSwitch.size()));
      command.folder = at < arguments.size() ? arguments.substr(at + 1) : std::string_view();
      if (command.firstRun == 0 || command.folder.empty()) command.valid = false;
      break;
    } else {
      command.valid = false;
    }
  }
  return command;
}

std::string_view ArgumentsOf(std::string_view commandLine) {
  size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t close = commandLine.find('"', 1);
    // An unclosed quote makes the whole line the name and leaves no arguments.
    at = close == std::string_view::npos ? commandLine.size() : close + 1;
  } else {
    while (at < commandLine.size() && commandLine[at] != ' ' && commandLine[at] != '\t') ++at;
  }
  return commandLine.substr(at);
}

}  // namespace szybki
