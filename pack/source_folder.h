// The folder being packed, held open while it is walked and read. On POSIX every folder below it is
// opened from its parent's descriptor without following a link, and every file is judged by what
// its opened descriptor is: a sub-folder exchanged for a link to a folder outside, at any moment of
// the walk or the reading, makes the build fail instead of packing what lies outside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

// What an entry of a folder is, seen without following it (and, for a link, what it leads to).
enum class SourceKind : uint8_t {
  Folder,
  File,          // a file, or a symbolic link to one (read as the file)
  LinkToFolder,  // refused: it may loop back into itself or lead outside
  DanglingLink,  // refused: a link to nothing
  Other,         // refused: a device, pipe or socket
  Unreadable,    // refused: the system would not say
};

struct SourceEntry {
  SourceKind kind = SourceKind::Unreadable;
  int64_t size = 0;        // a file's, when it was looked at
  std::string linkTarget;  // a dangling link's target, UTF-8
  std::string reason;      // an unreadable entry's, in the system's words
};

class SourceFolder {
 public:
  virtual ~SourceFolder() = default;
  // The entries' names, in the order the system gives them; an error naming `shown` when the
  // folder cannot be listed.
  virtual Result<std::vector<std::filesystem::path>> List(const std::string& shown) const = 0;
  virtual SourceEntry Look(const std::filesystem::path& name) const = 0;
  // The sub-folder `name` itself, never through a link: what is a link (or no folder) by now is
  // an Unsafe error naming `shown`.
  virtual Result<std::unique_ptr<SourceFolder>> OpenFolder(const std::filesystem::path& name,
                                                           const std::string& shown) const = 0;
  // The file `name` (a link to a file is followed, as the walk reads it as the file); what was
  // opened must be a regular file, or it is an Unsafe error naming `shown`.
  virtual Result<std::unique_ptr<InputFile>> OpenFile(const std::filesystem::path& name,
                                                      const std::string& shown) const = 0;
};

// The folder at `path` (the packager's own argument: a link given there is followed). An Io
// error when it is no folder that can be opened.
Result<std::unique_ptr<SourceFolder>> OpenSourceFolder(const std::filesystem::path& path);

}  // namespace szybki
