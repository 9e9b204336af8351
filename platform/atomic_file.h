// Writes a file so that nothing half-written is ever found at its name: the bytes go to a
// temporary file beside it, which replaces the target only once complete and closed. The builder
// writes installers this way and the payload reader every file it unpacks.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

// The temporary file's name: beside the target, so the rename stays on one file system. Entry
// names may not end in it (format/entry_name.h), so it never meets a file of the archive.
inline constexpr char TemporarySuffix[] = ".szybki-part";
std::string TemporaryPathFor(const std::string& path);

// The two halves of WriteFileAtomically. Finishing closes the temporary file and, if `written`
// and the close succeeded, renames it over `path`; on any failure it removes it instead.
Result<std::unique_ptr<OutputFile>> CreateTemporaryFor(FileSystem& fs, const std::string& path);
Status FinishTemporary(FileSystem& fs, const std::string& path, OutputFile& temporary, Status written);

// Runs `write(OutputStream&) -> Status` on the temporary file, closes it and renames it to
// `path`. On any failure the temporary file is removed and the target is left as it was. A
// template rather than a std::function: the installer stub counts its bytes.
template <class Write>
Status WriteFileAtomically(FileSystem& fs, const std::string& path, Write&& write) {
  Result<std::unique_ptr<OutputFile>> file = CreateTemporaryFor(fs, path);
  if (!file) return std::unexpected(file.error());
  Status written = std::forward<Write>(write)(static_cast<OutputStream&>(**file));
  return FinishTemporary(fs, path, **file, std::move(written));
}

}  // namespace szybki
