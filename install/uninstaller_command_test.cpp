// Odinstaluj.exe's command line, as a table.
#include "install/uninstaller_command.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

TEST(UninstallerCommand, ParsesEveryForm) {
  struct Case {
    const char* commandLine;
    bool valid;
    bool silent;
    uint64_t firstRun;
    const char* folder = "";
  };
  const Case cases[] = {
      {"\"C:\\Program Files\\KESTRIX\\Odinstaluj.exe\"", true, false, 0},
      {"\"C:\\Program Files\\KESTRIX\\Odinstaluj.exe\" /S", true, true, 0},
      {"\"C:\\Program Files\\KESTRIX\\Odinstaluj.exe\"/s", true, true, 0},
      {"C:\\KESTRIX\\Odinstaluj.exe   /S  ", true, true, 0},
      {"Odinstaluj.exe /S /_USUN=1f4 C:\\Program Files\\X\\", true, true, 0x1f4, "C:\\Program Files\\X\\"},
      {"Odinstaluj.exe /_usun=ABC C:\\X\\ /S", true, false, 0xABC, "C:\\X\\ /S"},
      {"Odinstaluj.exe /_USUN=1f4", false, false, 0x1f4},
      {"Odinstaluj.exe /_USUN=1f4 ", false, false, 0x1f4},
      {"Odinstaluj.exe /Q", false, false, 0},
      {"Odinstaluj.exe /S extra", false, true, 0},
      {"Odinstaluj.exe /SS", false, false, 0},
      {"Odinstaluj.exe /_USUN=", false, false, 0},
      {"Odinstaluj.exe /_USUN=12x", false, false, 0},
      {"Odinstaluj.exe /_USUN=11112222333344445", false, false, 0},
      {"\"C:\\unterminated /S", true, false, 0},
  };
  for (const Case& c : cases) {
    const UninstallerCommand command = ParseUninstallerCommand(ArgumentsOf(c.commandLine));
    EXPECT_EQ(command.valid, c.valid) << c.commandLine;
    EXPECT_EQ(command.silent, c.silent) << c.commandLine;
    EXPECT_EQ(command.firstRun, c.firstRun) << c.commandLine;
    EXPECT_EQ(command.folder, c.folder) << c.commandLine;
  }
}

}  // namespace
}  // namespace szybki
