// The name rule as one table: what an archive may name, and why everything else is refused.
#include "format/entry_name.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

struct NameCase {
  std::string name;
  const char* reason;  // a piece of the message; nullptr when the name is accepted
};

const NameCase Names[] = {
    {"KESTRIX.EXE", nullptr},
    {"data\\pl\\teksty.txt", nullptr},
    {"data/pl/teksty.txt", nullptr},
    {"CONSOLE.TXT", nullptr},  // a device name only as the whole stem
    {"COM10", nullptr},
    {"COM0", "reserved device"},
    {"lpt0.txt", "reserved device"},
    {"LPT\xB9", "reserved device"},
    {"\xA5r\xF3"
     "d\xB3o.txt",
     nullptr},  // ANSI bytes above 127 are ordinary characters
    {"", "is empty"},
    {"\\Windows\\evil.dll", "absolute"},
    {"/etc/passwd", "absolute"},
    {"C:\\evil.dll", "colon"},
    {"data\\a:stream", "colon"},
    {"..\\evil.dll", "\"..\""},
    {"data/../../evil.dll", "\"..\""},
    {".\\a.txt", "\".\""},
    {"data\\\\a.txt", "empty folder"},
    {"data\\", "empty folder"},
    {"CON", "reserved device"},
    {"data\\nul.txt", "reserved device"},
    {"aux .tar.gz", "reserved device"},
    {"CONOUT$", "reserved device"},
    {"com7.log", "reserved device"},
    {"Lpt9", "reserved device"},
    {"COM\xB9", "reserved device"},  // a superscript digit in Windows-1252, whatever it means here
    {"lpt\xB3.txt", "reserved device"},
    {"COM\xB4", nullptr},
    {"data.\\a.txt", "ending in a dot"},
    {"a.txt ", "ending in a dot or a space"},
    {"a<b", "forbids"},
    {"a|b", "forbids"},
    {"what?", "forbids"},
    {"a*", "forbids"},
    {"\"q\"", "forbids"},
    {std::string("a\0b", 3), "control character"},
    {"tab\there", "control character"},
    {"del\x7F", "control character"},
    {"a.txt.szybki-part", "kept for files being written"},  // it would meet "a.txt" being written
    {"data\\A.TXT.Szybki-Part", "kept for files being written"},
    {"a.szybki-part.txt", nullptr},
    {std::string(81, 'n'), nullptr},
};

TEST(EntryNameTest, AcceptsPlainRelativeNamesAndRefusesTheRestWithAReason) {
  for (const NameCase& c : Names) {
    Status status = CheckEntryName(c.name);
    if (c.reason == nullptr) {
      EXPECT_TRUE(status.has_value()) << c.name << ": " << status.error().message;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << c.name;
    EXPECT_EQ(status.error().kind, ErrorKind::Unsafe) << c.name;
    EXPECT_NE(status.error().message.find(c.reason), std::string::npos) << status.error().message;
  }
}

// The one check of the name field's 81 bytes, for the builder and the CLI: its own kind, not the
// Unsafe of names that would leave the target folder.
TEST(EntryNameTest, NamesAboveEightyOneBytesAreUnsupported) {
  EXPECT_TRUE(CheckEntryName(std::string(81, 'n')).has_value());
  EXPECT_TRUE(CheckEntryName("data\\" + std::string(76, 'n')).has_value());
  for (const std::string& name : {std::string(82, 'n'), "data\\" + std::string(77, 'n')}) {
    Status status = CheckEntryName(name);
    ASSERT_FALSE(status.has_value()) << name;
    EXPECT_EQ(status.error().kind, ErrorKind::Unsupported) << name;
    EXPECT_NE(status.error().message.find("has 82 bytes, at most 81 fit"), std::string::npos) << status.error().message;
  }
}

TEST(EntryNameTest, MessageShowsControlCharactersEscaped) {
  Status status = CheckEntryName("bad\x01name");
  ASSERT_FALSE(status.has_value());
  EXPECT_NE(status.error().message.find("bad\\x01name"), std::string::npos) << status.error().message;
}

struct ApartCase {
  std::vector<std::string_view> names;
  const char* problem;  // nullptr: accepted; otherwise a piece of the message, which names both
};

TEST(EntryNameTest, NamesThatWouldMeetOnOneFileAreRefusedNamingBoth) {
  const ApartCase cases[] = {
      {{"a.txt", "b.txt", "data\\a.txt"}, nullptr},
      {{"a.txt", "a.txt"}, nullptr},              // a repeat replaces, as an existing file is replaced
      {{"Data\\x.txt", "data\\y.txt"}, nullptr},  // one folder on Windows, which is fine
      {{"README.TXT", "readme.txt"}, "\"README.TXT\" and \"readme.txt\" are one file"},
      {{"data\\A.txt", "data/a.txt"}, "\"data\\A.txt\" and \"data/a.txt\" are one file"},
      {{"lib", "lib\\x.dll"}, "\"lib\" and \"lib\\x.dll\" cannot both be written"},
      {{"LIB\\x.dll", "lib"}, "\"lib\" and \"LIB\\x.dll\" cannot both be written"},
      {{"dane", "DANE/b.txt"}, "\"dane\" and \"DANE/b.txt\" cannot both be written: the first"},
      // A file that is another's folder by a letter of the code page: a with ogonek (1250).
      {{"\xB9", "\xA5\\b.txt"}, "cannot both be written on Windows with code page 1250"},
      {{"x\\\xE9\\b.txt", "x\\\xC9"}, "\"x\\\xC9\" and \"x\\\xE9\\b.txt\" cannot both be written: the first"},
  };
  for (const ApartCase& c : cases) {
    Status status = CheckEntryNamesApart(c.names);
    if (c.problem == nullptr) {
      EXPECT_TRUE(status.has_value()) << c.names[0] << ": " << status.error().message;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << c.names[0];
    EXPECT_EQ(status.error().kind, ErrorKind::Unsafe);
    EXPECT_NE(status.error().message.find(c.problem), std::string::npos) << status.error().message;
  }
}

// Two names that differ in one letter's case are one file on a machine whose code page has that
// letter and its capital; the archive does not say which code page it was made for, so a clash
// under any supported one refuses the pair. The message names the code page unless every one of
// them folds the pair alike.
TEST(EntryNameTest, LettersOfEveryCodePageFoldToTheirCapitals) {
  struct Pair {
    const char* a;
    const char* b;
    const char* clash;  // a piece of the message; nullptr: two files on every machine
  };
  constexpr const char* Everywhere = "are one file on Windows (they differ only in letter case)";
  const Pair pairs[] = {
      // Windows-1250
      {"\xB9.txt", "\xA5.txt", "are one file on Windows with code page 1250 (they"},  // a, A with ogonek
      {"\xB3\xF3"
       "d\x9F.txt",
       "\xA3\xD3"
       "D\x8F.TXT",
       "with code page 1250"},                  // lodz with its accents
      {"\xBE", "\xBC", "with code page 1250"},  // l, L with caron
      {"\xBF", "\xAF", "with code page 1250"},  // z, Z with dot (and yi, YI in 1251)
      // Windows-1251
      {"\xB8", "\xA8", "with code page 1251"},  // io, IO
      {"\xB4", "\xA5", "with code page 1251"},  // ghe with upturn
      {"\x90", "\x80", "with code page 1251"},  // dje
      {"\xFF", "\xDF", "with code page 1251"},  // ya
      {"\xF7", "\xD7", "with code page 1251"},  // che, though division and multiplication signs elsewhere
      // Windows-1252
      {"\xFF", "\x9F", "with code page 1252"},  // y with diaeresis
      // Letters that every code page here folds alike.
      {"\x9C", "\x8C", Everywhere},  // s with acute, nje, oe
      {"\xE6", "\xC6", Everywhere},  // c with acute, tse, ae
      {"caf\xE9", "CAF\xC9", Everywhere},
      {"stra\xDF", "STRA\xDF", Everywhere},
      // Other letters, not capitals of each other anywhere.
      {"\xDF", "s", nullptr},        // sharp s has no one-letter capital
      {"\xB5", "M", nullptr},        // the micro sign's capital is Greek
      {"caf\xE9", "CAFE", nullptr},  // accents count
      {"\xB3", "L", nullptr},
      {"\xB9", "\xB4", nullptr},
      {"\xA6", "\xB6", nullptr},
  };
  for (const Pair& p : pairs) {
    const std::vector<std::string_view> names{p.a, p.b};
    Status status = CheckEntryNamesApart(names);
    if (p.clash == nullptr) {
      EXPECT_TRUE(status.has_value()) << p.a << " " << p.b << ": " << status.error().message;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << p.a << " " << p.b;
    EXPECT_EQ(status.error().kind, ErrorKind::Unsafe);
    EXPECT_NE(status.error().message.find(p.clash), std::string::npos) << status.error().message;
    EXPECT_NE(status.error().message.find(std::string("\"") + p.a + "\""), std::string::npos) << status.error().message;
  }
}

// The builder's use: names given twice are refused (the earlier would be lost), every clash is
// named on a line of its own, each once though several code pages fold it, and messages show the
// names as the packager knows them. The reader stops at the first.
TEST(EntryNameTest, TheBuilderNamesEveryClashAndRefusesRepeats) {
  const std::vector<std::string_view> names{"a.txt", "README", "b.txt", "a.txt", "readme", "b.txt\\c"};
  Status all = CheckEntryNamesApart(names, NamesCheckedBy::Builder);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().message,
            "entries \"a.txt\" and \"a.txt\" are the same name: the later would replace the earlier\n"
            "entries \"b.txt\" and \"b.txt\\c\" cannot both be written: the first is a file, the second needs a "
            "folder of that name\n"
            "entries \"README\" and \"readme\" are one file on Windows (they differ only in letter case)");
  Status first = CheckEntryNamesApart(names);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message.find('\n'), std::string::npos) << first.error().message;

  const std::vector<std::string_view> stored{"\xB9.txt", "\xA5.txt"};
  const std::vector<std::string_view> shown{"ą.txt", "Ą.txt"};
  Status clash = CheckEntryNamesApart(stored, NamesCheckedBy::Builder, shown);
  ASSERT_FALSE(clash.has_value());
  EXPECT_NE(clash.error().message.find("\"ą.txt\" and \"Ą.txt\" are one file"), std::string::npos)
      << clash.error().message;
}

TEST(EntryNameTest, SplitsOnBothSeparators) {
  EXPECT_EQ(SplitEntryName("a\\b/c.txt"), (std::vector<std::string>{"a", "b", "c.txt"}));
  EXPECT_EQ(SplitEntryName("c.txt"), (std::vector<std::string>{"c.txt"}));
}

}  // namespace
}  // namespace szybki
