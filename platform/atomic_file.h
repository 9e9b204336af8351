// Writes a file so that nothing half-written is ever found at its name: the bytes go to a
// temporary file beside it, which replaces the target only once complete and closed. The builder
// writes installers this way and the payload reader every file it unpacks.
//
// The temporary file is created exclusively under a name of this run's own ("NAME.<hex>.szybki-part"),
// so nothing found at a name (a file, a hard or symbolic link, a FIFO, another run's temporary file)
// is ever opened, written through or removed: only what this run created is renamed or removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

// Every temporary name ends in it. Entry names may not (format/entry_name.h), so a temporary file
// never meets a file of the archive.
inline constexpr char TemporarySuffix[] = ".szybki-part";

// "NAME.<digits hex digits of token>.szybki-part".
std::string TemporaryNameFor(const std::string& name, uint64_t token, int digits);
// How many names CreateTemporaryIn tries before it gives up: a clash is rare, a run of them means
// someone is filling the folder with our names.
inline constexpr int TemporaryNameAttempts = 16;

// A temporary file being written, created by this run in `folder`.
struct TemporaryFile {
  std::unique_ptr<OutputFile> file;
  std::string name;       // its name in the folder
  std::string finalName;  // the name it replaces once complete
  std::string finalPath;  // the folder's path and finalName, for messages
};

// The two halves of WriteFileAtomicallyIn. Finishing closes the temporary file and, if `written`
// and the close succeeded, renames it over its final name; on any failure it removes it instead.
// Errors name the final file, never the temporary one.
Result<TemporaryFile> CreateTemporaryIn(FileSystem& fs, Folder& folder, const std::string& name);
Status FinishTemporary(Folder& folder, TemporaryFile& temporary, Status written);

// The same for szybki's extraction on threads, which creates files on its decoding threads: the
// file is made without a name where the folder can (`name` then empty), so that a fresh target
// costs one directory entry and no rename, and named by Finish as its final name only once
// complete and checked; else, or where something is at the final name already, it takes a
// temporary name and the rename as above (the same checks, the same errors).
Result<TemporaryFile> CreateUnnamedOrTemporaryIn(FileSystem& fs, Folder& folder, const std::string& name);
Status FinishUnnamedOrTemporary(FileSystem& fs, Folder& folder, TemporaryFile& temporary, Status written);

// Runs `write(OutputFile&) -> Status` on a temporary file in `folder`, closes it and renames it
// to `name`. On any failure the temporary file is removed and the target is left as it was. A
// template rather than a std::function: the installer stub counts its bytes.
template <class Write>
Status WriteFileAtomicallyIn(FileSystem& fs, Folder& folder, const std::string& name, Write&& write) {
  Result<TemporaryFile> temporary = CreateTemporaryIn(fs, folder, name);
  if (!temporary) return std::unexpected(temporary.error());
  Status written = std::forward<Write>(write)(*temporary->file);
  return FinishTemporary(folder, *temporary, std::move(written));
}

// The same at a path: the file's folder is opened once and everything happens in it.
struct FolderAndName {
  std::unique_ptr<Folder> folder;
  std::string name;
};
Result<FolderAndName> OpenFolderOf(FileSystem& fs, const std::string& path);

template <class Write>
Status WriteFileAtomically(FileSystem& fs, const std::string& path, Write&& write) {
  Result<FolderAndName> at = OpenFolderOf(fs, path);
  if (!at) return std::unexpected(at.error());
  return WriteFileAtomicallyIn(fs, *at->folder, at->name, std::forward<Write>(write));
}

}  // namespace szybki
