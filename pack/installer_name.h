// The names an installer's entries get: in the installer's ANSI code page and accepted by the
// reader's one name rule (format/entry_name.h), each on its own and all of them together.
// Checked for every entry before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace szybki {

// From a UTF-8 name relative to the packed folder ("\" between folders): converted exactly,
// then checked by CheckEntryName. Errors name the file by its UTF-8 name.
Result<std::string> InstallerNameFromUtf8(std::string_view utf8, int codePage);

// The stored names of one installer, with CheckEntryNamesApart: an Unsafe error naming both
// entries when two would meet on one file, or when a name is given twice (the earlier entry
// would be lost). `shown` (empty, or one per name) is how messages name them: the UTF-8 names.
Status CheckNamesDistinct(const std::vector<std::string>& names, const std::vector<std::string>& shown = {});

}  // namespace szybki
