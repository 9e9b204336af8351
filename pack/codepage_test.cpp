/*
 * Checks Utf8ToCodePage from three sides: fixed conversions, refusals with their error kind and
 * wording, and a sweep of the upper half of each code page. The first two tests run from tables of
 * cases. The sweep asks the system's iconv what a byte means in UTF-8 and expects the conversion
 * to lead back to that byte. It needs a shell with iconv, so it is left out on Windows.
 */
#include "pack/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace szybki {
namespace {

TEST(CodePage, ConvertsExactCounterparts) {
  struct Case { std::string_view utf8; int codePage; std::string_view expected; };
  // A hex escape takes in every hex digit after it, so an expected string must not put a letter
  // from a to f or a digit straight after one.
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
  struct Case { std::string_view utf8; int codePage; const char* why; };
  const Case cases[] = {
      {"日本.txt", 1250, "does not have"},
      {"Łódź", 1252, "does not have"},          // best fit would give "Lódz"
      {"\xC3", 1250, "not valid UTF-8"},        // cut short
      {"\xC0\xAF", 1250, "not valid UTF-8"},    // overlong "/"
      {"\xED\xA0\x80", 1250, "not valid UTF-8"},  // a surrogate
      {"\xFF", 1250, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto converted = Utf8ToCodePage(c.utf8, c.codePage);
    // ASSERT stops the test here, because the lines below read error(), which only a failed Result
    // has.
    ASSERT_FALSE(converted) << c.utf8;
    EXPECT_EQ(converted.error().kind, ErrorKind::Unsafe);
    EXPECT_NE(converted.error().message.find(c.why), std::string::npos) << converted.error().message;
  }
  EXPECT_FALSE(IsSupportedCodePage(437));
  EXPECT_EQ(Utf8ToCodePage("x", 437).error().kind, ErrorKind::Usage);
}

#ifndef _WIN32
// Our tables against glibc's iconv, byte by byte, for every supported code page.
TEST(CodePage, TablesAgreeWithIconv) {
  for (int codePage : {1250, 1251, 1252}) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      // printf takes the byte as three octal digits: 0x9C is 156, giving 2, 3 and 4, so \234.
      std::string command = "printf '\\" + std::to_string(b / 64) + std::to_string(b / 8 % 8) + std::to_string(b % 8) +
                            "' | iconv -f CP" + std::to_string(codePage) + " -t UTF-8 2>/dev/null";
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string utf8;
      for (int c; (c = fgetc(pipe)) != EOF;) utf8.push_back(static_cast<char>(c));
      // A byte the code page leaves undefined makes iconv fail or print nothing, and is then not
      // compared.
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
