// Lists the files below a folder in a fixed order, so that one folder gives one installer, byte
// for byte, on every machine and every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"

namespace szybki {

struct SourceFile {
  std::filesystem::path path;  // to open the file
  std::string name;            // relative to the folder, UTF-8, "\" between folders
  int64_t size = 0;
};

// Every file below `folder`. Each folder's entries are sorted by the bytes of their UTF-8 names
// and a sub-folder's files come at the sub-folder's place. Empty folders give nothing (the
// installer has no folder entries). A symbolic link to a file is read as the file; a link to a
// folder (a possible loop) and anything but files and folders are refused, naming the entry.
Result<std::vector<SourceFile>> WalkFolder(const std::filesystem::path& folder);

}  // namespace szybki
