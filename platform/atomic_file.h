// Writes a file so that nothing half-written is ever found at its name: the bytes go to a
// temporary file beside it, which replaces the target only once complete and closed. The builder
// writes installers this way and the payload reader every file it unpacks.
#pragma once

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

// The temporary file's name: beside the target, so the rename stays on one file system. Entry
// names may not end in it (extract/entry_name.h), so it never meets a file of the archive.
inline constexpr char TemporarySuffix[] = ".szybki-part";
std::string TemporaryPathFor(const std::string& path);

// Runs `write` on the temporary file, closes it and renames it to `path`. On any failure the
// temporary file is removed and the target is left as it was.
Status WriteFileAtomically(FileSystem& fs, const std::string& path, const std::function<Status(OutputStream&)>& write);

}  // namespace szybki
