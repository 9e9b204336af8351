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

// Ok, an Unsupported error naming the entry when it has more bytes than a record's name field
// holds (payload_format.h, MaxNameLength), or an Unsafe error naming the entry and the reason: an
// absolute name, a drive or any colon, an empty, "." or ".." component, a reserved device name
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, also with a superscript digit, with or
// without extension or trailing spaces), a component ending in a dot or space, a character
// Windows forbids in names, a control character, or a name ending in the suffix of files still
// being written (platform/atomic_file.h). "/" and "\" both separate.
Status CheckEntryName(std::string_view name);

// Why CheckEntryName refuses a name, as the end of a sentence about it ("has a control
// character"), or nullptr when the name rule takes it; the length is not looked at.
const char* EntryNameProblem(std::string_view name);

// Whether two names are one file on a machine of that code page: equal once folded as Windows
// folds them there (format/name_folding.h). False for a code page not supported.
bool SameEntryName(std::string_view a, std::string_view b, int codePage);

// Who checks a set of names. The reader lets a name given twice replace the earlier entry, as an
// existing file is replaced, and stops at the first clash. The builder refuses a name given twice
// (the earlier entry would be lost) and names every clash, one per line, so that the packager
// sees them all in one run.
enum class NamesCheckedBy { Reader, Builder };

// Names that CheckEntryName accepted, all of one archive: an Unsafe error naming both entries
// when two names are one file on Windows (they differ only in letter case or separator, under
// the folding of any supported code page: format/name_folding.h), or when one entry's file is
// another's folder. Messages show `shown[i]` for names[i] when given (the builder's UTF-8 names).
Status CheckEntryNamesApart(std::span<const std::string_view> names, NamesCheckedBy by = NamesCheckedBy::Reader,
                            std::span<const std::string_view> shown = {});

// The components of a name that CheckEntryName accepted.
std::vector<std::string> SplitEntryName(std::string_view name);

}  // namespace szybki
