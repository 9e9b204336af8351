// What the installer tells its user when something fails and the dialog stays open: one short
// Polish sentence naming the file or folder the user knows and the reason in words, with a hint
// where one helps. Portable, so its table of cases runs natively too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace szybki {

// Paths longer than this are cut in the middle, so a message box stays narrower than any screen.
inline constexpr size_t MaxShownPathLength = 60;

// The sentence for `error`, UTF-8. `error.path` is read as UTF-8 as well: the stub converts it
// from the ANSI code page first. Falls back to a sentence per kind where the error names no path.
// `exampleFolder` (UTF-8) is the full folder path a message gives as an example: the folder the
// installer proposes where Program Files is the usual; by default that of the default settings.
std::string UserMessage(const Error& error, std::string_view exampleFolder);
std::string UserMessage(const Error& error);

// `path` cut to at most `maxLength` characters (UTF-8 code points): its root, as many leading and
// trailing folders as fit, and "…" for the rest; a name too long by itself keeps its beginning
// and its end.
std::string ShortenPath(std::string_view path, size_t maxLength = MaxShownPathLength);

}  // namespace szybki
