// The reader's folding tables (format/name_folding.h) against their sources, so they cannot
// drift; here beside the code page tables they come from. Each code page's characters (the
// builder's code page tables, read back through Utf8ToCodePage) and Unicode's simple
// upper-case mapping (the C library's towupper in a UTF-8 locale). Under Windows, against the
// system itself: CompareStringOrdinal without regard to case, the comparison of file names.
#include "format/name_folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "format/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cwctype>
#endif

namespace szybki {
namespace {

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Each byte's character in the code page, 0 where it has none: every character of the Basic
// Multilingual Plane offered to the converter, which takes exact counterparts only.
std::array<char32_t, 256> CharactersOf(int codePage) {
  std::array<char32_t, 256> characters{};
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    Result<std::string> converted = Utf8ToCodePage(Utf8Of(c), codePage);
    if (converted && converted->size() == 1) characters[static_cast<uint8_t>((*converted)[0])] = c;
  }
  return characters;
}

const NameFolding& FoldingOf(int codePage) {
  for (const NameFolding& folding : NameFoldings)
    if (folding.codePage == codePage) return folding;
  ADD_FAILURE() << "no folding for code page " << codePage;
  return NameFoldings[0];
}

TEST(NameFoldingTest, CoversEverySupportedCodePage) {
  ASSERT_EQ(NameFoldings.size(), 3u);
  for (const NameFolding& folding : NameFoldings) EXPECT_TRUE(IsSupportedCodePage(folding.codePage));
  for (int codePage : {1250, 1251, 1252}) EXPECT_EQ(FoldingOf(codePage).codePage, codePage);
}

#ifndef _WIN32
// The list as name_folding.cpp holds it, to paste there when the sources changed.
std::string AsCode(int codePage, const std::array<uint8_t, 256>& folded) {
  std::string code = "    {" + std::to_string(codePage) + ", {{\n";
  char hex[8];
  for (int row = 0; row < 16; ++row) {
    code += "       ";
    for (int i = 0; i < 16; ++i) {
      std::snprintf(hex, sizeof hex, " 0x%02X,", folded[static_cast<size_t>(row * 16 + i)]);
      code += hex;
    }
    code += "\n";
  }
  return code + "    }}},\n";
}

char32_t SimpleUpper(char32_t c) { return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))); }

// Every byte to its capital's byte; where the code page lacks the capital, bytes that share one
// still fold together (to the first of them), since Windows compares the capitals.
std::array<uint8_t, 256> Derive(int codePage) {
  const std::array<char32_t, 256> characters = CharactersOf(codePage);
  std::array<uint8_t, 256> folded{};
  for (size_t b = 0; b < 256; ++b) {
    folded[b] = static_cast<uint8_t>(b);
    if (characters[b] == 0) continue;
    const char32_t capital = SimpleUpper(characters[b]);
    int target = -1;
    for (size_t other = 0; other < 256 && target < 0; ++other)
      if (characters[other] == capital) target = static_cast<int>(other);
    for (size_t other = 0; other < 256 && target < 0; ++other)
      if (characters[other] != 0 && SimpleUpper(characters[other]) == capital) target = static_cast<int>(other);
    folded[b] = static_cast<uint8_t>(target);
  }
  folded['/'] = FoldedSeparator;
  folded['\\'] = FoldedSeparator;
  return folded;
}

TEST(NameFoldingTest, TablesAreTheCodePagesUnderUnicodeSimpleUpperCase) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is needed for towupper";
  ASSERT_EQ(SimpleUpper(U'\u0105'), U'\u0104');  // the locale folds beyond ASCII
  ASSERT_EQ(SimpleUpper(U'\u00DF'), U'\u00DF');  // simple mapping: sharp s has no one-letter capital
  for (int codePage : {1250, 1251, 1252}) {
    const std::array<uint8_t, 256> expected = Derive(codePage);
    EXPECT_TRUE(FoldingOf(codePage).folded == expected) << "name_folding.cpp should hold:\n"
                                                        << AsCode(codePage, expected);
  }
  std::setlocale(LC_CTYPE, "C");
}
#else
// Two bytes of a code page fold together exactly when Windows takes their characters for one
// name; the separators aside, which fold together on purpose.
TEST(NameFoldingTest, TablesAgreeWithWindowsNameComparison) {
  for (int codePage : {1250, 1251, 1252}) {
    const std::array<char32_t, 256> characters = CharactersOf(codePage);
    const NameFolding& folding = FoldingOf(codePage);
    for (int a = 1; a < 256; ++a) {
      for (int b = a + 1; b < 256; ++b) {
        if (characters[a] == 0 || characters[b] == 0 || a == '/' || a == '\\' || b == '/' || b == '\\') continue;
        const wchar_t wa = static_cast<wchar_t>(characters[a]);
        const wchar_t wb = static_cast<wchar_t>(characters[b]);
        const bool windowsSame = CompareStringOrdinal(&wa, 1, &wb, 1, TRUE) == CSTR_EQUAL;
        EXPECT_EQ(folding.folded[a] == folding.folded[b], windowsSame)
            << "code page " << codePage << ": bytes " << a << " and " << b;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace szybki
