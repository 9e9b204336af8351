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
    {"CONSOLE.TXT", nullptr},                // a device name only as the whole stem
    {"COM10", nullptr},
    {"LPT0.txt", nullptr},
    {"\xA5r\xF3" "d\xB3o.txt", nullptr},     // ANSI bytes above 127 are ordinary characters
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
    {"COM\xB9", "reserved device"},         // a superscript digit in Windows-1252, whatever it means here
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
      {{"a.txt", "b.txt", "data\a.txt"}, nullptr},
      {{"a.txt", "a.txt"}, nullptr},  // a repeat replaces, as an existing file is replaced
      {{"Data\\x.txt", "data\\y.txt"}, nullptr},  // one folder on Windows, which is fine
      {{"README.TXT", "readme.txt"}, "\"README.TXT\" and \"readme.txt\" are one file"},
      {{"data\\A.txt", "data/a.txt"}, "\"data\\A.txt\" and \"data/a.txt\" are one file"},
      {{"lib", "lib\\x.dll"}, "\"lib\" and \"lib\\x.dll\" cannot both be written"},
      {{"LIB\\x.dll", "lib"}, "\"lib\" and \"LIB\\x.dll\" cannot both be written"},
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

TEST(EntryNameTest, SplitsOnBothSeparators) {
  EXPECT_EQ(SplitEntryName("a\\b/c.txt"), (std::vector<std::string>{"a", "b", "c.txt"}));
  EXPECT_EQ(SplitEntryName("c.txt"), (std::vector<std::string>{"c.txt"}));
}

}  // namespace
}  // namespace szybki
