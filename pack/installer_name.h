// The name an installer entry gets: in the installer's ANSI code page, at most 81 bytes, and
// accepted by the reader's one name rule. Checked for every entry before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace szybki {

// From a UTF-8 name relative to the packed folder ("\" between folders): converted exactly,
// then checked as CheckInstallerName does. Errors name the file.
Result<std::string> InstallerNameFromUtf8(std::string_view utf8, int codePage);

// A name already in the code page (an LHA member's): at most 81 bytes and CheckEntryName's rule.
Status CheckInstallerName(std::string_view name);

// Two entries whose names differ only in ASCII letter case would overwrite each other on
// Windows: an Unsafe error naming both.
Status CheckNamesDistinct(const std::vector<std::string>& names);

}  // namespace szybki
