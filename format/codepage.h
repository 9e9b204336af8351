// Turns file names (UTF-8, as Linux and std::filesystem give them) into the 8-bit ANSI code page
// that the installer's names are stored in, and back. Only exact counterparts are taken: a
// character without one refuses the name, never a look-alike "best fit" that would install
// another name.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace szybki {

inline constexpr int DefaultCodePage = 1250;  // Central European, the installer's own

// The Windows code pages supported: 1250 (Central European), 1251 (Cyrillic), 1252 (Western).
bool IsSupportedCodePage(int codePage);

// The name in the code page, or an Unsafe error naming it (malformed UTF-8, or a character the
// code page does not have).
Result<std::string> Utf8ToCodePage(std::string_view utf8, int codePage);

// A stored name in UTF-8, every byte converted, so the name Windows would give the file comes
// out: a byte the code page leaves undefined becomes the C1 control of the same number, as
// Windows' own conversion makes it. In a code page not supported, every byte above 0x7F is U+FFFD.
std::string CodePageToUtf8(std::string_view text, int codePage);

// Text that mixes UTF-8 (our wording, paths given in UTF-8) with names in the code page (an
// error message naming an entry) as UTF-8: valid UTF-8 sequences are kept, every other byte is
// taken as the code page's.
std::string MixedTextToUtf8(std::string_view text, int codePage);

}  // namespace szybki
