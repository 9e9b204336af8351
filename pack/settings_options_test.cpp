/*
 * Checks the path from the packager's typed options to the settings an installer carries. The
 * first tests give SettingsFromOptions UTF-8 texts and compare the result with bytes of the chosen
 * code page, or compare the error's kind and wording when a text is refused. The later ones start
 * from settings filled in by hand and hold them against lists of packed names, with
 * MatchExeToEntry replacing the exe by the stored spelling and RefuseUninstallerClash only
 * accepting or refusing. Each test builds its own settings, so none depends on another having run.
 */
#include "pack/settings_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/settings_record.h"

namespace szybki {
namespace {

TEST(SettingsOptions, NothingGivenIsTheDefaults) {
  // Equality with a default-constructed value also fixes the default code page at 1250, which the
  // matching tests below rely on when they leave it unset.
  EXPECT_EQ(SettingsFromOptions({}, 1250).value(), InstallerSettings{});
  EXPECT_FALSE(NeedsSettingsRecord(SettingsFromOptions({}, 1250).value()));
  // Another code page alone changes none of the defaults' bytes: no record is needed.
  const InstallerSettings western = SettingsFromOptions({}, 1252).value();
  EXPECT_EQ(western.codePage, 1252);
  EXPECT_FALSE(NeedsSettingsRecord(western));
}

TEST(SettingsOptions, TextsAreConvertedToTheInstallersCodePage) {
  SettingsOptions options;
  options.title = "Zażółć Gęślą";
  options.exe = "bin/Gra.exe";
  options.folder = "Gęśla Jaźń";
  options.publisher = "Łukasz & Syn";
  options.links = LinkExtension::Lnk;
  options.uninstaller = true;
  options.version = "1.2";
  const InstallerSettings settings = SettingsFromOptions(options, 1250).value();
  // The expected texts are spelt as Windows-1250 bytes: "ż", two bytes in UTF-8, is the single
  // byte BF. A hex escape swallows every hex digit after it, so a letter from a to f right behind
  // one would need a split literal.
  EXPECT_EQ(settings.title, "Za\xBF\xF3\xB3\xE6 G\xEA\x9Cl\xB9");
  // The slash comes through as typed; separators change only when MatchExeToEntry takes over an
  // entry's spelling.
  EXPECT_EQ(settings.exe, "bin/Gra.exe");
  EXPECT_EQ(settings.folder, "G\xEA\x9Cla Ja\x9F\xF1");
  EXPECT_EQ(settings.version, "1.2");
  EXPECT_EQ(settings.publisher, "\xA3ukasz & Syn");
  EXPECT_EQ(settings.links, LinkExtension::Lnk);
  EXPECT_TRUE(settings.uninstaller);
  EXPECT_EQ(settings.codePage, 1250);
  EXPECT_TRUE(NeedsSettingsRecord(settings));
  // Only the title is given, so the other texts keep their defaults, which are not converted. The
  // six letters take twelve bytes in UTF-8 and six in Windows-1251.
  SettingsOptions cyrillic;
  cyrillic.title = "Привет";
  EXPECT_EQ(SettingsFromOptions(cyrillic, 1251).value().title, "\xCF\xF0\xE8\xE2\xE5\xF2");
}

// The values serve as indexes into the `fields` array of the next test, so both must keep the same
// order.
enum class Field { Title, Exe, Folder, Version, Publisher };

TEST(SettingsOptions, RefusesWhatTheInstallerCannotUseNamingTheOption) {
  struct Case {
    Field field;
    std::string value;
    int codePage;
    LinkExtension links;
    ErrorKind kind;
    // A part of the message, not the whole of it: enough to show which option or which reason it
    // names.
    const char* says;
  };
  const std::string longest(MaxTitleBytes, 'T');
  // Each row breaks one rule in one field. The kinds follow the order of the checks: empty is
  // Usage, then failing to convert or to fit is Unsupported, and only a text that passed both can
  // be Unsafe. The advice tries 1250, 1251 and 1252 in turn, so "Łódź" refused in 1252 is pointed
  // to 1250, and "Привет" refused in 1250 to 1251. The exe "\xC3" is the first byte of a two-byte
  // UTF-8 character without its second, so it converts to no code page.
  const Case cases[] = {
      {Field::Title, "", 1250, LinkExtension::Pif, ErrorKind::Usage, "--title is empty"},
      {Field::Exe, "", 1250, LinkExtension::Pif, ErrorKind::Usage, "--exe is empty"},
      {Field::Folder, "", 1250, LinkExtension::Pif, ErrorKind::Usage, "--folder is empty"},
      // An empty version or publisher was once taken and then left out of the registration silently.
      {Field::Version, "", 1250, LinkExtension::Pif, ErrorKind::Usage, "--version is empty"},
      {Field::Publisher, "", 1250, LinkExtension::Pif, ErrorKind::Usage, "--publisher is empty"},
      // Not exactly in the code page, with the code page that has them.
      {Field::Title, "Łódź", 1252, LinkExtension::Pif, ErrorKind::Unsupported, "code page 1250 has them all"},
      {Field::Folder, "Привет", 1250, LinkExtension::Pif, ErrorKind::Unsupported, "code page 1251 has them all"},
      {Field::Title, "日本", 1250, LinkExtension::Pif, ErrorKind::Unsupported, "no code page the installer supports"},
      {Field::Publisher, "Łódź", 1252, LinkExtension::Pif, ErrorKind::Unsupported, "--publisher \"Łódź\""},
      {Field::Exe, "\xC3", 1250, LinkExtension::Pif, ErrorKind::Unsupported, "--exe"},
      // Longer than the room, counted in the code page's bytes ("ż" is one byte there).
      {Field::Title, longest + "x", 1250, LinkExtension::Pif, ErrorKind::Unsupported, "at most 48 fit"},
      {Field::Folder, std::string(MaxFolderBytes + 1, 'f'), 1250, LinkExtension::Pif, ErrorKind::Unsupported,
       "at most 64 fit"},
      {Field::Version, std::string(MaxVersionBytes + 1, '1'), 1250, LinkExtension::Pif, ErrorKind::Unsupported,
       "at most 32 fit"},
      {Field::Publisher, std::string(MaxPublisherBytes + 1, 'p'), 1250, LinkExtension::Pif, ErrorKind::Unsupported,
       "at most 64 fit"},
      {Field::Exe, std::string(MaxExeBytes + 1, 'e'), 1250, LinkExtension::Pif, ErrorKind::Unsupported,
       "at most 81 fit"},
      // The title is the links' file name.
      {Field::Title, "Gra: Edycja", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "\"Gra: Edycja.pif\" has a drive"},
      {Field::Title, "Gra?", 1250, LinkExtension::Lnk, ErrorKind::Unsafe, "\"Gra?.lnk\" has a character Windows"},
      {Field::Title, "CON", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "reserved device"},
      {Field::Title, "Gry\\Gra", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "put the links in a folder"},
      {Field::Title, "a/b", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "put the links in a folder"},
      {Field::Title, "Gra\tTab", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "control character"},
      {Field::Title, "AUX", 1250, LinkExtension::Lnk, ErrorKind::Unsafe, "--title \"AUX\""},
      // One safe folder name.
      {Field::Folder, "Gry\\Gra", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "it must be one folder name"},
      {Field::Folder, "KESTRIX\\", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "it must be one folder name"},
      {Field::Folder, "..", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "\".\" or \"..\""},
      {Field::Folder, "Gra.", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "ending in a dot"},
      {Field::Folder, "Gra ", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "ending in a dot or a space"},
      {Field::Folder, "NUL", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "reserved device"},
      {Field::Folder, "LPT1.txt", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "reserved device"},
      {Field::Folder, "C:", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "colon"},
      {Field::Folder, "a|b", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "Windows forbids"},
      // The exe is a packed file's name.
      {Field::Exe, "..\\evil.exe", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "--exe \"..\\evil.exe\""},
      {Field::Exe, "C:\\Windows\\notepad.exe", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "colon"},
      {Field::Exe, "\\Gra.exe", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "absolute"},
      // Registry texts: no control characters.
      {Field::Version, "1.0\n2.0", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "--version"},
      {Field::Publisher, "A\x7F", 1250, LinkExtension::Pif, ErrorKind::Unsafe, "control character"},
  };
  for (const Case& c : cases) {
    SettingsOptions options;
    options.links = c.links;
    // In the order of Field, since the cast below turns the enumerator into an index: Folder is 2
    // and picks `options.folder`. The other four texts stay unset and keep their defaults, so the
    // error can only come from the row's own text.
    std::optional<std::string>* fields[] = {&options.title, &options.exe, &options.folder, &options.version,
                                            &options.publisher};
    *fields[static_cast<int>(c.field)] = c.value;
    const Result<InstallerSettings> settings = SettingsFromOptions(options, c.codePage);
    // Must stop the test here, because error() may not be called on a result that holds a value.
    // The rows after a failing one are then not run.
    ASSERT_FALSE(settings.has_value()) << c.value;
    EXPECT_EQ(settings.error().kind, c.kind) << c.value << ": " << settings.error().message;
    EXPECT_NE(settings.error().message.find(c.says), std::string::npos) << c.value << ": " << settings.error().message;
  }
}

TEST(SettingsOptions, EveryTextAtItsFullRoomIsTaken) {
  SettingsOptions options;
  // 47 letters and "ż" are 49 bytes in UTF-8 but 48 in Windows-1250, exactly the room. A check
  // that measured the text before converting it would refuse this title.
  options.title = std::string(MaxTitleBytes - 1, 't') + "ż";  // one byte in Windows-1250
  options.exe = std::string(MaxExeBytes, 'e');
  options.folder = std::string(MaxFolderBytes, 'f');
  options.version = std::string(MaxVersionBytes, 'v');
  options.publisher = std::string(MaxPublisherBytes, 'p');
  const InstallerSettings settings = SettingsFromOptions(options, 1250).value();
  EXPECT_EQ(settings.title.size(), MaxTitleBytes);
  // All five texts are at their limit at once, so the record must have room for them together and
  // not just for each alone.
  EXPECT_TRUE(EncodeSettingsRecord(settings).has_value());
}

TEST(SettingsOptions, TheExeIsMatchedAsWindowsOpensItAndTakesTheEntrysSpelling) {
  // Names as the entries store them, in Windows-1250 bytes, with differing letter case and one in
  // a folder, so the spelling taken over can be told from the one typed.
  const std::vector<std::string> names{"CZYTAJ.TXT", "Bin\\Gra.exe", "KESTRIX.EXE", "\xA3\xD3\xDD.EXE"};
  struct Case {
    std::string exe;  // in Windows-1250
    const char* stored;
  };
  // Letter case and the kind of slash are both ignored in the comparison: "bin/gra.EXE" finds
  // "Bin\Gra.exe" and leaves with its backslash and its capitals.
  const Case cases[] = {
      {"KESTRIX.EXE", "KESTRIX.EXE"},   {"kestrix.exe", "KESTRIX.EXE"},           {"bin/gra.EXE", "Bin\\Gra.exe"},
      {"BIN\\GRA.EXE", "Bin\\Gra.exe"}, {"\xB3\xF3\xFD.exe", "\xA3\xD3\xDD.EXE"},  // "łóý" folds to "ŁÓÝ" in
                                                                                   // Windows-1250
  };
  for (const Case& c : cases) {
    // Fresh for each case, as a match overwrites `exe` with the entry's name.
    InstallerSettings settings;
    settings.exe = c.exe;
    ASSERT_TRUE(MatchExeToEntry(settings, names).has_value()) << c.exe;
    EXPECT_EQ(settings.exe, c.stored);
  }
  // The whole path has to match. A file name without its folder, a name without its extension, one
  // with a dot added, a folder alone and a path continuing below a file all find nothing.
  for (const char* missing : {"Gra.exe", "KESTRIX", "KESTRIX.EXE.", "Bin", "bin\\gra.exe\\x"}) {
    InstallerSettings settings;
    settings.exe = missing;
    const Status matched = MatchExeToEntry(settings, names);
    ASSERT_FALSE(matched.has_value()) << missing;
    EXPECT_EQ(matched.error().kind, ErrorKind::Unsupported);
    // The message turns the exe back into UTF-8; these names are plain ASCII, so they read the
    // same there as in the code page.
    EXPECT_NE(matched.error().message.find("--exe \"" + std::string(missing) + "\": no packed file"), std::string::npos)
        << matched.error().message;
  }
}

// The uninstaller is written as Odinstaluj.exe in the target folder: a packed file of that name
// (in any letter case) would be replaced by it, or replace it.
TEST(SettingsOptions, WithTheUninstallerNoPackedFileMayTakeItsName) {
  InstallerSettings settings;
  settings.uninstaller = true;
  // The clashing name stands second and in capitals, so the search has to go past the first entry
  // and ignore letter case.
  const std::vector<std::string> clash{"KESTRIX.EXE", "ODINSTALUJ.EXE"};
  const Status refused = RefuseUninstallerClash(settings, clash);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
  EXPECT_NE(refused.error().message.find("--uninstaller: the packed file \"ODINSTALUJ.EXE\""), std::string::npos)
      << refused.error().message;
  // The uninstaller goes directly into the target folder, so the same file name inside "Bin" is
  // another file and may stay.
  EXPECT_TRUE(RefuseUninstallerClash(settings, std::vector<std::string>{"KESTRIX.EXE", "Bin\\Odinstaluj.exe"}));
  settings.uninstaller = false;
  // The list refused above now passes: without the uninstaller the names are not looked at.
  EXPECT_TRUE(RefuseUninstallerClash(settings, clash));
}

}  // namespace
}  // namespace szybki
