// The name rule as one table: what an archive may name, and why everything else is refused.
#include "extract/entry_name.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

// Runs a table of names through CheckEntryName and tests the message and the splitting separately.
// A null reason means the name must pass; otherwise the error must be Unsafe and its message must
// contain the given piece. Matching a piece shows that the intended rule refused the name, not
// just some rule.
struct NameCase {
  // A std::string with its length, so the case with an embedded zero byte is not cut short.
  std::string name;
  const char* reason;  // a piece of the message; nullptr when the name is accepted
};

// "aux .tar.gz" is cut at its first dot to "aux ", loses the space and matches AUX, while COM10 is
// one character too long. The split literal stops \xF3 from taking the following d as a hex digit.
const NameCase kNames[] = {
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
};

TEST(EntryNameTest, AcceptsPlainRelativeNamesAndRefusesTheRestWithAReason) {
  for (const NameCase& c : kNames) {
    Status status = CheckEntryName(c.name);
    if (c.reason == nullptr) {
      EXPECT_TRUE(status.has_value()) << c.name << ": " << status.error().message;
      continue;
    }
    // Ends the whole test on failure, since error() must not be called on a success.
    ASSERT_FALSE(status.has_value()) << c.name;
    EXPECT_EQ(status.error().kind, ErrorKind::Unsafe) << c.name;
    EXPECT_NE(status.error().message.find(c.reason), std::string::npos) << status.error().message;
  }
}

TEST(EntryNameTest, MessageShowsControlCharactersEscaped) {
  // Byte 1 must appear as the four visible characters \x01, keeping the message on one line.
  Status status = CheckEntryName("bad\x01name");
  ASSERT_FALSE(status.has_value());
  EXPECT_NE(status.error().message.find("bad\\x01name"), std::string::npos) << status.error().message;
}

TEST(EntryNameTest, SplitsOnBothSeparators) {
  EXPECT_EQ(SplitEntryName("a\\b/c.txt"), (std::vector<std::string>{"a", "b", "c.txt"}));
  EXPECT_EQ(SplitEntryName("c.txt"), (std::vector<std::string>{"c.txt"}));
}

}  // namespace
}  // namespace szybki
