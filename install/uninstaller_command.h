// Odinstaluj.exe's command line: "/S" removes without a question and without any window; the
// switch its first run hands its second one (the copy in the temporary folder that removes the
// uninstaller's own file) carries the handle of the first run's process, to wait for its end, and
// is followed by the install folder, where the second run finds the uninstall list: the rest of
// the line, spaces included.
#pragma once

#include <cstdint>
#include <string_view>

namespace szybki {

inline constexpr std::string_view SecondRunSwitch = "/_USUN=";

struct UninstallerCommand {
  bool valid = true;  // false: a switch it does not know, or a malformed handle
  bool silent = false;
  uint64_t firstRun = 0;    // the first run's process handle; 0 in the first run
  std::string_view folder;  // the second run's install folder
};

// The text after the program's name (ArgumentsOf); switches in any letter case, any order.
UninstallerCommand ParseUninstallerCommand(std::string_view arguments);

// What follows the program's name on a command line as Windows gives it: the name quoted
// ("C:\Program Files\X\Odinstaluj.exe" /S) or not, then spaces.
std::string_view ArgumentsOf(std::string_view commandLine);

}  // namespace szybki
