// Turns file names (UTF-8, as Linux and std::filesystem give them) into the 8-bit ANSI code page
// that the installer's names are stored in. Only exact counterparts are taken: a character
// without one refuses the name, never a look-alike "best fit" that would install another name.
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

}  // namespace szybki
