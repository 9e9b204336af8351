// Exclude patterns matched name by name: a pattern and a relative path are both split at "/", so
// "*" and "?" never cross a folder and "**" stands for whole names only.
#include "pack/exclude_patterns.h"

#include <algorithm>

namespace szybki {
namespace {

// The loop runs once more when start equals the size, so "a/b" gives "a" and "b", and an empty
// text gives one empty name. The result therefore holds at least one name, which Excludes relies
// on when it takes the last.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t slash = std::min(text.find('/', start), text.size());
    names.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

// One name against one pattern name: "*" any run, "?" one character.
bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // The skip runs up to the whole name, so "gra*" matches "gra" too; "*.pdb" matches "gra.pdb"
    // at skip 3.
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (NameMatches(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != name[0]) return false;
  return NameMatches(pattern.substr(1), name.substr(1));
}

// Pattern names against path names, "**" taking any number of them.
bool NamesMatch(std::span<const std::string> pattern, std::span<const std::string> names) {
  if (pattern.empty()) return names.empty();
  if (pattern[0] == "**") {
    for (size_t skip = 0; skip <= names.size(); ++skip) {
      if (NamesMatch(pattern.subspan(1), names.subspan(skip))) return true;
    }
    return false;
  }
  if (names.empty() || !NameMatches(pattern[0], names[0])) return false;
  return NamesMatch(pattern.subspan(1), names.subspan(1));
}

// Works on a copy, so the listing keeps its own separators while the patterns see "/".
std::string WithSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

Result<ExcludePatterns> ExcludePatterns::Parse(std::span<const std::string> patterns) {
  ExcludePatterns parsed;
  for (const std::string& text : patterns) {
    std::string_view body = text;
    Pattern pattern;
    if (body.starts_with('/')) {
      pattern.anchored = true;
      body.remove_prefix(1);
    }
    if (body.ends_with('/')) {
      pattern.foldersOnly = true;
      body.remove_suffix(1);
    }
    if (body.empty() || body.find("//") != std::string_view::npos)
      return Fail(ErrorKind::Usage, "exclude pattern \"" + text +
                                        "\": names no file or folder; give a glob such as \"*.pdb\" or \"tests/\"");
    if (body.find('/') != std::string_view::npos) pattern.anchored = true;
    pattern.names = SplitNames(body);
    parsed.patterns_.push_back(std::move(pattern));
  }
  return parsed;
}

// Judges the path itself, not the folders above it. An unanchored pattern has a single name, so
// comparing it with the path's last name is enough; ExcludedBelow supplies the match at other
// depths.
bool ExcludePatterns::Excludes(std::string_view relative, bool folder) const {
  const std::vector<std::string> names = SplitNames(relative);
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const Pattern& pattern) {
    if (pattern.foldersOnly && !folder) return false;
    if (pattern.anchored) return NamesMatch(pattern.names, names);
    return NamesMatch(pattern.names, std::span(names).last(1));
  });
}

// Tries each folder above the path, from the top: for "src/tests/a.txt" first "src", then
// "src/tests", which "tests/" covers. The full path is left to the callers, who know whether it is
// a file or a folder.
bool ExcludePatterns::ExcludedBelow(std::string_view relative) const {
  for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1)) {
    if (Excludes(relative.substr(0, slash), true)) return true;
  }
  return false;
}

bool ExcludePatterns::ExcludesFile(std::string_view relative) const {
  return ExcludedBelow(relative) || Excludes(relative, false);
}

bool ExcludePatterns::ExcludesFolder(std::string_view relative) const {
  return ExcludedBelow(relative) || Excludes(relative, true);
}

int ApplyExclude(const ExcludePatterns& exclude, FolderListing& listing, const std::string& root) {
  if (exclude.Empty()) return 0;
  const size_t before = listing.files.size();
  std::erase_if(listing.files, [&](const SourceFile& file) { return exclude.ExcludesFile(WithSlashes(file.name)); });
  std::erase_if(listing.emptyFolders,
                [&](const std::string& folder) { return exclude.ExcludesFolder(WithSlashes(folder)); });
  // A refused entry is a file or a folder the walk could not take; either way, left out when a
  // pattern covers it as what it could be.
  std::erase_if(listing.refused, [&](const Error& refusal) {
    const size_t colon = refusal.message.find(": ");
    // The whole text before the colon must equal the root: with root "tests", "tests: cannot list"
    // stays whatever the patterns say, while "tests\loop: ..." is still matched.
    if (colon == std::string::npos || refusal.message.compare(0, colon, root) == 0) return false;
    const std::string name = WithSlashes(refusal.message.substr(0, colon));
    return exclude.ExcludesFile(name) || exclude.ExcludesFolder(name);
  });
  return static_cast<int>(before - listing.files.size());
}

}  // namespace szybki
