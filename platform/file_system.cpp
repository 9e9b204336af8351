// The process-wide open mode of untyped files, the counterpart of the run time's file mode.
#include "platform/file_system.h"

namespace szybki {

// Starts at ReadOnly so that OpenRead works on write-protected files (an installer on a CD, a
// read-only source folder) unless someone asks for more.
FileOpenMode& CurrentFileOpenMode() {
  static FileOpenMode mode = FileOpenMode::ReadOnly;
  return mode;
}

std::string FolderPathFor(const std::string& path) {
  std::string folder = path == "." ? std::string() : path;
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += NativeSeparator;
  return folder;
}

}  // namespace szybki
