// Code-page conversion by tables of our own, so the builder gives the same bytes on Linux and on
// Windows whatever the machine's own code page. Bytes 0x00-0x7F are ASCII in every code page
// here; the tables give the character of each byte 0x80-0xFF, 0 where the code page has none.
#include "format/codepage.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/escaped_byte.h"

namespace szybki {

namespace {

using HighHalf = std::array<char16_t, 128>;

// Converts names between UTF-8 and three single-byte Windows code pages, with TableFor choosing
// the table. Towards UTF-8, FromByte looks each byte up and AppendUtf8 encodes the result; this
// direction does not fail. Towards the code page, Convert decodes with NextCodePoint and searches
// with ToByte, stopping at the first character that has no byte, and Utf8ToCodePage turns that
// into an error with advice. A table is indexed by the byte minus 0x80, so the order of its
// entries is the mapping itself: in this one, byte 0xB9 is entry 57, U+0105.
constexpr HighHalf Windows1250 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The last 64 entries, bytes 0xC0-0xFF, run without a gap from U+0410 to U+044F. The only byte
// without a character is 0x98.
constexpr HighHalf Windows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// From 0xA0 on, each byte stands for the code point of the same number; only 0x80-0x9F differ, and
// five of those have no character.
constexpr HighHalf Windows1252 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Null means an unsupported code page, and callers treat it differently: Utf8ToCodePage refuses,
// while the conversions to UTF-8 go on with a null table.
const HighHalf* TableFor(int codePage) {
  switch (codePage) {
    case 1250:
      return &Windows1250;
    case 1251:
      return &Windows1251;
    case 1252:
      return &Windows1252;
    default:
      return nullptr;
  }
}

// Decodes one UTF-8 sequence at text[at], advancing at; nullopt for a malformed one (overlong
// forms and surrogates included).
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  // The caller must make sure that at is inside the text. After a failure at may stand past bytes
  // that were not part of a sequence, so a caller that goes on must set it back itself.
  uint8_t lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  // The number of continuation bytes to follow; -1 marks 0x80-0xBF, which cannot start a sequence.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // The negative case is tested first, so the sum with at is only formed from a real count. Leads
  // above 0xF4 would pass U+10FFFF.
  if (extra < 0 || lead > 0xF4 || at + extra > text.size()) return std::nullopt;
  // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    uint8_t next = static_cast<uint8_t>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
  // Each length has a smallest value it may encode, which catches overlong forms: C0 80 decodes to
  // 0, below the 0x80 that two bytes require. ED A0 80 gives 0xD800, a surrogate.
  if (cp < Smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// U+0105, for example, needs one continuation byte: the lead is 0xC0 | 4 = 0xC4, then comes 0x80 |
// 5 = 0x85. The code point is not checked here.
void AppendUtf8(char32_t cp, std::string& out) {
  const int extra = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr uint8_t Lead[] = {0x00, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(Lead[extra] | (cp >> (6 * extra))));
  for (int k = extra - 1; k >= 0; --k) out.push_back(static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F)));
}

char32_t FromByte(uint8_t byte, const HighHalf* table) {
  if (byte < 0x80) return byte;
  if (!table) return 0xFFFD;
  const char16_t cp = (*table)[byte - 0x80];
  return cp != 0 ? cp : byte;  // undefined: the C1 control U+0080-U+009F of that number
}

// The exact inverse of the table only: U+0142 is entry 51 of Windows1250 and gives 0xB3. The C1
// controls that FromByte makes for undefined bytes are in no table, so they do not convert back.
std::optional<char> ToByte(char32_t cp, const HighHalf& table) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] != 0 && table[i] == cp) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

std::string CodePageToUtf8(std::string_view text, int codePage) {
  const HighHalf* table = TableFor(codePage);
  std::string out;
  for (char c : text) AppendUtf8(FromByte(static_cast<uint8_t>(c), table), out);
  return out;
}

// UTF-8 is tried first at each position, so code-page bytes that happen to form a valid sequence
// are kept as they are: C4 85 stays U+0105 whatever the code page.
std::string MixedTextToUtf8(std::string_view text, int codePage) {
  const HighHalf* table = TableFor(codePage);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    if (NextCodePoint(text, at)) {
      out.append(text.substr(start, at - start));
    } else {
      // Only the one byte is taken as the code page's. In E9 61 62 the decoder has already read
      // the 61 when it fails, and without this step back that letter would be lost.
      at = start + 1;
      AppendUtf8(FromByte(static_cast<uint8_t>(text[start]), table), out);
    }
  }
  return out;
}

bool IsSupportedCodePage(int codePage) { return TableFor(codePage) != nullptr; }

namespace {

// CodePageAdvice dereferences TableFor for each of these without a check, so a number listed here
// needs its case there. The order decides which page is suggested first.
constexpr int Supported[] = {1250, 1251, 1252};

// The name in the table's code page; nullopt for malformed UTF-8 or a character it lacks, whose
// UTF-8 then goes to `missing`.
std::optional<std::string> Convert(std::string_view utf8, const HighHalf& table, std::string* missing) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    std::optional<char32_t> cp = NextCodePoint(utf8, at);
    std::optional<char> byte = cp ? ToByte(*cp, table) : std::nullopt;
    if (!byte) {
      // Set only for a well-formed character, which has at least one byte; an empty missing
      // therefore tells Utf8ToCodePage that the UTF-8 was malformed.
      if (missing && cp) *missing = std::string(utf8.substr(start, at - start));
      return std::nullopt;
    }
    out.push_back(*byte);
  }
  return out;
}

// A name that is not valid UTF-8 as a message can show it: the bytes that are not as \xNN.
std::string ShownUtf8(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    if (NextCodePoint(text, at)) {
      out.append(text.substr(start, at - start));
    } else {
      // Goes on right after the bad byte, so valid characters behind it are still shown as they
      // are.
      at = start + 1;
      const auto byte = static_cast<uint8_t>(text[start]);
      AppendEscapedByte(out, byte);
    }
  }
  return out;
}

// What the packager can do: the code page that has every character of the name, or renaming.
std::string CodePageAdvice(std::string_view utf8) {
  // The page that has just failed is tried again too, which does no harm: the same name fails in
  // it again.
  for (int other : Supported) {
    if (Convert(utf8, *TableFor(other), nullptr))
      return "code page " + std::to_string(other) + " has all of them: give --codepage " + std::to_string(other) +
             " (the installer's names are in one code page), or rename the file";
  }
  return "no code page the installer supports (--codepage 1250, 1251 or 1252) has all of them: rename the file";
}

}  // namespace

Result<std::string> Utf8ToCodePage(std::string_view utf8, int codePage) {
  const HighHalf* table = TableFor(codePage);
  if (!table) return Fail(ErrorKind::Usage, "code page " + std::to_string(codePage) + " is not supported");
  std::string missing;
  if (std::optional<std::string> out = Convert(utf8, *table, &missing)) return *out;
  // Malformed text goes through ShownUtf8 to keep the message readable; in the other case the bad
  // character is quoted from the name.
  if (missing.empty())
    return Fail(ErrorKind::Unsafe, ShownUtf8(utf8) + ": the name is not valid UTF-8 (rename the file)");
  return Fail(ErrorKind::Unsafe, std::string(utf8) + ": the name has a character that code page " +
                                     std::to_string(codePage) + " does not have (\"" + missing + "\"); " +
                                     CodePageAdvice(utf8));
}

}  // namespace szybki
