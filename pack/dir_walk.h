// Lists the files below a folder in a fixed order, so that one folder gives one installer, byte
// for byte, on every machine and every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pack/source_folder.h"
#include "platform/error.h"

namespace szybki {

struct SourceFile {
  std::filesystem::path path;  // where it was found, for messages
  std::string name;            // relative to the folder, UTF-8, "\" between folders
  int64_t size = 0;            // when it was found; the build takes what it reads
  // How to open it again: the walked folder, held open, and the names below it.
  std::shared_ptr<const SourceFolder> root;
  std::vector<std::filesystem::path> parts;
};

struct FolderListing {
  std::vector<SourceFile> files;
  // Folders below the folder with no file anywhere below them, named like the files: the
  // installer has no folder entries, so they are dropped. A folder comes before its sub-folders.
  std::vector<std::string> emptyFolders;
  // Every entry that cannot be carried, each with its own message naming it, in the walk's order.
  // A message opens with the entry's name and ": " (the exclude filter reads it there); a
  // refusal of the walked folder itself opens with the folder as Utf8FromPath shows it.
  std::vector<Error> refused;
};

// Every file below `folder`. Each folder's entries are sorted by the bytes of their UTF-8 names
// and a sub-folder's files come at the sub-folder's place. A symbolic link to a file is read as
// the file; a link to a folder (a possible loop), a link to nothing and anything but files and
// folders are refused, naming the entry, and the walk goes on. An error only when `folder` itself
// is not a folder that can be listed.
Result<FolderListing> WalkFolder(const std::filesystem::path& folder);

// Opens the file again from the walked folder's descriptor, each folder on the way without
// following a link (SourceFolder): what took a folder's place since the walk is never read through.
Result<std::unique_ptr<InputFile>> OpenSourceFile(const SourceFile& file);

// A path given in UTF-8 (szybki's command line) as a path, and a path as UTF-8 (for messages, and
// for the file system's UTF-8 paths). On Windows a name that is not valid UTF-16 gives "?".
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace szybki
