// Two path rules the reader, the shell code and the dialog share: where a network path's
// "\\server\share" ends, and the folder part of a path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace szybki {

// The characters that end a folder in a Windows path: both slashes, and the colon of a drive
// ("C:run.exe" is run.exe in C:'s current folder). The shell code and the dialog use this rule on
// every build, so their native tests see Windows paths as Windows does.
inline constexpr std::string_view WindowsFolderEnds = "\\/:";
// Those of this machine's paths.
#ifdef _WIN32
inline constexpr std::string_view NativeFolderEnds = WindowsFolderEnds;
#else
inline constexpr std::string_view NativeFolderEnds = "/";
#endif

// Everything up to and including the last of `folderEnds` in `path`: its folder, empty when it
// has none.
inline std::string FolderOf(std::string_view path, std::string_view folderEnds = NativeFolderEnds) {
  const size_t cut = path.find_last_of(folderEnds);
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

// Where the parts of a network path "\\server\share\..." end: the separator after the server
// and the one after the share, each the path's length when none follows. Either slash separates.
struct UncRoot {
  size_t serverEnd;
  size_t shareEnd;
};

// nullopt unless the path starts with two separators.
inline std::optional<UncRoot> ParseUncRoot(std::string_view path) {
  constexpr std::string_view separators = "\\/";
  if (path.size() < 2 || separators.find(path[0]) == std::string_view::npos ||
      separators.find(path[1]) == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t server = std::min(path.find_first_of(separators, 2), path.size());
  const size_t share =
      server == path.size() ? server : std::min(path.find_first_of(separators, server + 1), path.size());
  return UncRoot{server, share};
}

}  // namespace szybki
