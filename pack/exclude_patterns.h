// The packager's exclude patterns (`--exclude`, the project file's `exclude`): globs on a file's
// name relative to the packed folder, "/" between folders, applied to what the folder walk found.
//
//   *       any run of characters within one name (never "/")
//   ?       one character within one name
//   **      as a whole name: any number of folders, none included ("docs/**/*.md")
//   dir/    a trailing "/": folders only, and with them everything below
//   a/b     a "/" before the end anchors the pattern at the packed folder's top; without one
//           ("*.pdb", "tests/") it matches a name at any depth
//   /a      a leading "/" anchors a pattern of one name at the top
// Matched byte for byte (UTF-8, letter case as written), as the names are on the packager's disk.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pack/dir_walk.h"
#include "platform/error.h"

namespace szybki {

class ExcludePatterns {
 public:
  ExcludePatterns() = default;
  // A Usage error naming the pattern for an empty one, or one of nothing but "/".
  static Result<ExcludePatterns> Parse(std::span<const std::string> patterns);

  bool Empty() const { return patterns_.empty(); }
  // `relative` with "/" between folders.
  bool ExcludesFile(std::string_view relative) const;
  bool ExcludesFolder(std::string_view relative) const;

 private:
  struct Pattern {
    std::vector<std::string> names;  // split at "/"
    bool anchored = false;
    bool foldersOnly = false;
  };
  bool Excludes(std::string_view relative, bool folder) const;
  bool ExcludedBelow(std::string_view relative) const;  // a folder above it is excluded
  std::vector<Pattern> patterns_;
};

// Takes out of the walk's listing every file the patterns leave out, the empty folders they
// cover, and the refusals of entries they cover (each refusal opens with its entry's name and
// ": "; `root` is how the walk names the packed folder itself, whose own refusal always stays), so
// nothing excluded is packed, warned of or refused. Returns how many files it took out.
int ApplyExclude(const ExcludePatterns& exclude, FolderListing& listing, const std::string& root);

}  // namespace szybki
