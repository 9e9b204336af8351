// Drive rules of the dialog.
#include "app/install_paths.h"

#include "platform/path.h"
#include "shell/folder_path.h"

namespace szybki::app {
namespace {

// "\\server\share" of a network path: up to, not including, the separator after the share.
std::string NetworkDrivePartOf(const std::string& path) { return path.substr(0, ParseUncRoot(path)->shareEnd); }

}  // namespace

std::string DrivePartOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.starts_with("\\\\")) return NetworkDrivePartOf(path);
  return {};
}

std::string DriveRootOf(const std::string& path) { return WithTrailingBackslash(DrivePartOf(path)); }

}  // namespace szybki::app
