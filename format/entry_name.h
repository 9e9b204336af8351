// The one rule for entry names, used by the reader before anything is written, by the builder
// before it stores a name, and by the CLI: a name must stay inside the target folder on Windows
// and on POSIX.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace szybki {

// Ok, or an Unsafe error naming the entry and the reason: an absolute name, a drive or any colon,
// an empty, "." or ".." component, a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-9, LPT1-9, with or without extension or trailing spaces), a component ending in a dot or
// space, a character Windows forbids in names, a control character, or a name ending in the
// suffix of files still being written (platform/atomic_file.h). "/" and "\" both separate.
Status CheckEntryName(std::string_view name);

// Names that CheckEntryName accepted, all of one archive: an Unsafe error naming both entries
// when two names differ only in ASCII letter case or separator (on Windows they are one file),
// or when one entry's file is another's folder. Exact repeats pass: the later one replaces the
// earlier, as an existing file is replaced.
Status CheckEntryNamesApart(std::span<const std::string_view> names);

// The components of a name that CheckEntryName accepted.
std::vector<std::string> SplitEntryName(std::string_view name);

}  // namespace szybki
