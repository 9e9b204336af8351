// The installer's switches: one table of lines and what each must give, and one of refusals.
#include "install/command_line.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

struct Accepted {
  const char* line;
  InstallerCommandLine expected;
};

const InstallerCommandLine Silent{.silent = true};

InstallerCommandLine SilentWith(InstallerCommandLine line) {
  line.silent = true;
  return line;
}

const Accepted AcceptedLines[] = {
    {"", {}},
    {"   \t ", {}},
    {"/S", Silent},
    {"/s", Silent},
    {"  /S  ", Silent},
    {"/S /S", Silent},
    {"\"/S\"", Silent},
    {"/?", {.help = true}},
    // /? wins over anything else on the line, even what would be refused.
    {"/S /? /X", {.help = true}},
    {"/S /NOSTARTMENU", SilentWith({.programsMenuLink = false})},
    {"/nodesktop /S", SilentWith({.desktopLink = false})},
    {"/NoStartMenu\t/NODESKTOP /S", SilentWith({.programsMenuLink = false, .desktopLink = false})},
    // /D= is the rest of the line: spaces inside, trailing blanks dropped, its case kept.
    {"/S /D=C:\\Program Files\\Moja Gra", SilentWith({.folder = "C:\\Program Files\\Moja Gra"})},
    {"/S /D=C:\\Gry\\  \t", SilentWith({.folder = "C:\\Gry\\"})},
    {"/S /d=c:\\gry /NODESKTOP", SilentWith({.folder = "c:\\gry /NODESKTOP"})},
    {"/S \"/D=C:\\Moje Gry\"", SilentWith({.folder = "C:\\Moje Gry"})},
    {"/S \"/D=C:\\Moje Gry\"   ", SilentWith({.folder = "C:\\Moje Gry"})},
    // Quotes group a value anywhere in the word; a backslash before a quote is no escape.
    {"/S \"/LOG=C:\\my logs\\setup.log\"", SilentWith({.logFile = "C:\\my logs\\setup.log"})},
    {"/LOG=\"C:\\my logs\\\" /S", SilentWith({.logFile = "C:\\my logs\\"})},
    {"/log=x.log /S /D=D:\\Gry", SilentWith({.folder = "D:\\Gry", .logFile = "x.log"})},
};

TEST(InstallerCommandLine, AcceptsTheSwitches) {
  for (const Accepted& row : AcceptedLines) {
    const auto parsed = ParseInstallerCommandLine(row.line);
    ASSERT_TRUE(parsed.has_value()) << row.line;
    EXPECT_EQ(*parsed, row.expected) << row.line;
  }
}

TEST(InstallerCommandLine, OnlyTheEmptyLineShowsTheDialog) {
  EXPECT_TRUE(ParseInstallerCommandLine("")->ShowsDialog());
  EXPECT_TRUE(ParseInstallerCommandLine(" ")->ShowsDialog());
  EXPECT_FALSE(ParseInstallerCommandLine("/S")->ShowsDialog());
  EXPECT_FALSE(ParseInstallerCommandLine("/?")->ShowsDialog());
}

struct Refused {
  const char* line;
  CommandLineFault fault;
  const char* word;
  bool silent;
};

const Refused RefusedLines[] = {
    {"/X", CommandLineFault::UnknownSwitch, "/X", false},
    {"/S /SILENT", CommandLineFault::UnknownSwitch, "/SILENT", true},
    {"setup.exe", CommandLineFault::UnknownSwitch, "setup.exe", false},
    {"-S", CommandLineFault::UnknownSwitch, "-S", false},
    {"/S/NODESKTOP", CommandLineFault::UnknownSwitch, "/S/NODESKTOP", false},
    {"/D", CommandLineFault::UnknownSwitch, "/D", false},
    // The first fault is named, and /S anywhere on the line keeps the refusal silent.
    {"/Y /Z /S", CommandLineFault::UnknownSwitch, "/Y", true},
    {"/S /D=", CommandLineFault::MissingValue, "/D=", true},
    {"/S /D=   ", CommandLineFault::MissingValue, "/D=", true},
    {"/S /LOG=", CommandLineFault::MissingValue, "/LOG=", true},
    {"/S \"/LOG=\"", CommandLineFault::MissingValue, "/LOG=", true},
    {"/S /LOG=a /LOG=b", CommandLineFault::Repeated, "/LOG=", true},
    {"/S \"/D=C:\\a\" /D=C:\\b", CommandLineFault::FolderNotLast, "/D=", true},
    {"/S \"/D=C:\\a\" /NODESKTOP", CommandLineFault::FolderNotLast, "/D=", true},
    // NSIS's rule: no quotes in the folder, even with spaces.
    {"/S /D=\"C:\\Program Files\\Gra\"", CommandLineFault::QuoteInFolder, "/D=\"C:\\Program Files\\Gra\"", true},
    {"/S \"/LOG=C:\\a b.log", CommandLineFault::UnclosedQuote, "/LOG=C:\\a b.log", true},
    // The unattended run's switches without /S.
    {"/D=C:\\a b", CommandLineFault::NeedsSilent, "/D=", false},
    {"/NODESKTOP", CommandLineFault::NeedsSilent, "/NODESKTOP", false},
    {"/nostartmenu /LOG=x", CommandLineFault::NeedsSilent, "/nostartmenu", false},
    {"/LOG=x", CommandLineFault::NeedsSilent, "/LOG=", false},
};

TEST(InstallerCommandLine, RefusesAMalformedLineNamingTheWord) {
  for (const Refused& row : RefusedLines) {
    const auto parsed = ParseInstallerCommandLine(row.line);
    ASSERT_FALSE(parsed.has_value()) << row.line;
    EXPECT_EQ(parsed.error().fault, row.fault) << row.line;
    EXPECT_EQ(parsed.error().word, row.word) << row.line;
    EXPECT_EQ(parsed.error().silent, row.silent) << row.line;
  }
}

}  // namespace
}  // namespace szybki
