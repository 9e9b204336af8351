// Exclude patterns as the README defines them: one table of pattern, path and verdict, then what
// leaving files out does to a walk's listing.
#include "pack/exclude_patterns.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

struct MatchRow {
  const char* pattern;
  const char* path;  // relative, "/" between folders
  bool folder;
  bool excluded;
};

// clang-format off
const MatchRow kMatchRows[] = {
    {"*.pdb", "gra.pdb", false, true},
    {"*.pdb", "bin/lib/gra.pdb", false, true},        // a name at any depth
    {"*.pdb", "gra.pdb.txt", false, false},
    {"*.pdb", "pdb", false, false},
    {"gra.?db", "gra.pdb", false, true},
    {"gra.?db", "gra.db", false, false},
    {"tests/", "tests", true, true},
    {"tests/", "tests", false, false},                // a file named tests stays
    {"tests/", "tests/unit/a.txt", false, true},      // everything below the folder
    {"tests/", "src/tests/a.txt", false, true},
    {"tests/", "testsuite/a.txt", false, false},
    {"/tests/", "src/tests/a.txt", false, false},     // anchored at the top
    {"/tests/", "tests/a.txt", false, true},
    {"bin/*.map", "bin/gra.map", false, true},
    {"bin/*.map", "x/bin/gra.map", false, false},     // a "/" anchors
    {"bin/*.map", "bin/sub/gra.map", false, false},   // "*" never crosses a folder
    {"docs/**/*.md", "docs/a.md", false, true},       // "**" takes no folder too
    {"docs/**/*.md", "docs/x/y/a.md", false, true},
    {"docs/**/*.md", "src/docs/a.md", false, false},
    {"**/cache/", "a/b/cache/x", false, true},
    {"*", "anything/at/all", false, true},
    {"Thumbs.db", "thumbs.db", false, false},         // letter case as written
    {"zażółć*", "dane/zażółć gęślą.txt", false, true},
    {"dane/*", "dane/sub/x.txt", false, true},        // "dane/sub" is a folder the pattern covers
};
// clang-format on

TEST(ExcludePatternsTest, MatchesAsTheReadmeDefines) {
  for (const MatchRow& row : kMatchRows) {
    const std::vector<std::string> one{row.pattern};
    auto patterns = ExcludePatterns::Parse(one);
    ASSERT_TRUE(patterns) << row.pattern;
    const bool excluded = row.folder ? patterns->ExcludesFolder(row.path) : patterns->ExcludesFile(row.path);
    EXPECT_EQ(excluded, row.excluded) << row.pattern << " on " << row.path;
  }
}

TEST(ExcludePatternsTest, RefusesPatternsThatNameNothing) {
  for (const char* text : {"", "/", "//", "a//b"}) {
    const std::vector<std::string> one{text};
    auto patterns = ExcludePatterns::Parse(one);
    ASSERT_FALSE(patterns) << text;
    EXPECT_EQ(patterns.error().kind, ErrorKind::Usage);
    EXPECT_NE(patterns.error().message.find("\"" + std::string(text) + "\""), std::string::npos);
  }
}

// Files, the empty folders and the refusals below an excluded folder all leave the listing; the
// packed folder's own refusal stays whatever the patterns say.
TEST(ExcludePatternsTest, LeavesOutFilesFoldersAndRefusalsItCovers) {
  FolderListing listing;
  listing.files = {{"", "gra.exe", 1},
                   {"", "gra.pdb", 1},
                   {"", "tests\\a.txt", 1},
                   {"", "tests\\b\\c.txt", 1},
                   {"", "data\\tests.txt", 1}};
  listing.emptyFolders = {"tests\\empty", "logs"};
  listing.refused = {Error{ErrorKind::Unsafe, "tests\\loop: a symbolic link to a folder cannot be packed"},
                     Error{ErrorKind::Unsafe, "data\\fifo: not a file or a folder"},
                     Error{ErrorKind::Io, "tests: cannot list the folder: denied"}};
  const std::vector<std::string> texts{"*.pdb", "tests/"};
  auto patterns = ExcludePatterns::Parse(texts);
  ASSERT_TRUE(patterns);
  EXPECT_EQ(ApplyExclude(*patterns, listing, "tests"), 3);
  std::vector<std::string> kept;
  for (const SourceFile& file : listing.files) kept.push_back(file.name);
  EXPECT_EQ(kept, (std::vector<std::string>{"gra.exe", "data\\tests.txt"}));
  EXPECT_EQ(listing.emptyFolders, std::vector<std::string>{"logs"});
  ASSERT_EQ(listing.refused.size(), 2u);
  EXPECT_EQ(listing.refused[0].message, "data\\fifo: not a file or a folder");
  EXPECT_EQ(listing.refused[1].message, "tests: cannot list the folder: denied");
}

}  // namespace
}  // namespace szybki
