#include "format/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace szybki {
namespace {

TEST(CodePage, ConvertsExactCounterparts) {
  struct Case {
    std::string_view utf8;
    int codePage;
    std::string_view expected;
  };
  const Case cases[] = {
      {"plain\\name.txt", 1250, "plain\\name.txt"},
      {"Zażółć gęślą jaźń", 1250, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
      {"€ Ł", 1250, "\x80 \xA3"},
      {"Привет", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"café", 1252, "caf\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage).value(), c.expected) << c.utf8;
}

TEST(CodePage, RefusesWhatHasNoExactCounterpart) {
  struct Case {
    std::string_view utf8;
    int codePage;
    const char* why;
  };
  const Case cases[] = {
      {"日本.txt", 1250, "does not have"},       {"Łódź", 1252, "does not have"},  // best fit would give "Lódz"
      {"\xC3", 1250, "not valid UTF-8"},                                           // cut short
      {"\xC0\xAF", 1250, "not valid UTF-8"},                                       // overlong "/"
      {"\xED\xA0\x80", 1250, "not valid UTF-8"},                                   // a surrogate
      {"\xFF", 1250, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto converted = Utf8ToCodePage(c.utf8, c.codePage);
    ASSERT_FALSE(converted) << c.utf8;
    EXPECT_EQ(converted.error().kind, ErrorKind::Unsafe);
    EXPECT_NE(converted.error().message.find(c.why), std::string::npos) << converted.error().message;
  }
  EXPECT_FALSE(IsSupportedCodePage(437));
  EXPECT_EQ(Utf8ToCodePage("x", 437).error().kind, ErrorKind::Usage);
}

// What a refusal tells the packager to do: the code page that has every character, or renaming.
TEST(CodePage, ARefusalNamesTheCharacterAndTheWayOut) {
  struct Case {
    std::string_view utf8;
    int codePage;
    const char* advice;
  };
  const Case cases[] = {
      {"Łódź.txt", 1252, "(\"Ł\"); code page 1250 has all of them: give --codepage 1250"},
      {"Привет.txt", 1250, "(\"П\"); code page 1251 has all of them: give --codepage 1251"},
      {"Łódź и.txt", 1250, "(\"и\"); no code page the installer supports (--codepage 1250, 1251 or 1252)"},
      {"日本.txt", 1252, "rename the file"},
      {"bad\xFFname", 1250, "bad\\xFFname: the name is not valid UTF-8 (rename the file)"},
  };
  for (const Case& c : cases) {
    auto converted = Utf8ToCodePage(c.utf8, c.codePage);
    ASSERT_FALSE(converted) << c.utf8;
    EXPECT_NE(converted.error().message.find(c.advice), std::string::npos) << converted.error().message;
  }
}

TEST(CodePage, StoredNamesComeBackAsUtf8) {
  struct Case {
    std::string_view stored;
    int codePage;
    std::string_view utf8;
  };
  const Case cases[] = {
      {"Dane\\\xA3\xF3"
       "d\x9F \xF3semka.bin",
       1250, "Dane\\Łódź ósemka.bin"},
      {"za\xBF\xF3\xB3\xE6.txt", 1250, "zażółć.txt"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", 1251, "Привет"},
      {"caf\xE9", 1252, "café"},
      {"\x81\x98", 1250, "\u0081\u0098"},  // undefined in 1250: the C1 controls, as Windows gives them
      {"a\xE9", 437, "a\uFFFD"},           // not a supported code page
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageToUtf8(c.stored, c.codePage), c.utf8) << c.utf8;
  // Every byte with a character comes back to itself.
  for (int codePage : {1250, 1251, 1252}) {
    for (int b = 1; b <= 0xFF; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = CodePageToUtf8(byte, codePage);
      auto back = Utf8ToCodePage(utf8, codePage);
      if (back) {
        EXPECT_EQ(*back, byte) << codePage << " byte " << b;
      } else {  // a C1 control, U+0080-U+009F: C2 followed by the byte itself
        EXPECT_TRUE(utf8.size() == 2 && static_cast<uint8_t>(utf8[1]) == b) << codePage << " byte " << b;
      }
    }
  }
}

// Our wording and UTF-8 paths stay as they are; the entry names in between are converted.
TEST(CodePage, MixedTextKeepsUtf8AndConvertsTheRest) {
  struct Case {
    std::string_view text;
    std::string_view utf8;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"/tmp/zażółć/setup.exe: entry 2 \"\xA3\xF3"
       "d\x9F\": damaged",
       "/tmp/zażółć/setup.exe: entry 2 \"Łódź\": damaged"},
      {"\xF3\xB3", "ół"},             // no valid sequence: both bytes from the code page
      {"ends in \xC5", "ends in Ĺ"},  // a lead byte cut short
  };
  for (const Case& c : cases) EXPECT_EQ(MixedTextToUtf8(c.text, 1250), c.utf8) << c.utf8;
}

#ifndef _WIN32
// Our tables against glibc's iconv, byte by byte, for every supported code page.
TEST(CodePage, TablesAgreeWithIconv) {
  for (int codePage : {1250, 1251, 1252}) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string command = "printf '\\" + std::to_string(b / 64) + std::to_string(b / 8 % 8) + std::to_string(b % 8) +
                            "' | iconv -f CP" + std::to_string(codePage) + " -t UTF-8 2>/dev/null";
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string utf8;
      for (int c; (c = fgetc(pipe)) != EOF;) utf8.push_back(static_cast<char>(c));
      bool iconvHasIt = pclose(pipe) == 0 && !utf8.empty();
      auto ours = Utf8ToCodePage(utf8, codePage);
      if (iconvHasIt) {
        EXPECT_EQ(ours.value(), std::string(1, static_cast<char>(b))) << codePage << " byte " << b;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace szybki
