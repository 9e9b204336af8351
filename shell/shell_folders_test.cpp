// The folder lookups against an in-memory registry: which values count, the default, the
// trailing backslash, absorbed failures, and that every key opened is closed again.
#include "shell/shell_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_registry.h"

namespace szybki {
namespace {

using namespace std::string_literals;
using testing::MemoryRegistry;

// LookupCases runs a table: each row fills a fresh MemoryRegistry through SetUpRegistry, makes one
// lookup, and compares the result and the counts of opened and closed keys. The registry's log
// shows which names were asked for and which keys were opened, so the tests can also check what a
// lookup must not touch. Two further tests cover repeated calls and a kind outside the
// enumeration, and on Windows the real registry is read as well.
const std::string CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
// Spelled out here rather than shared with the lookups, so a change to either path, even in the
// case of "SOFTWARE", shows up when the logged paths are compared.
const std::string ShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Program Files has a function of its own and no ShellFolderKind, so the table needs an
// enumeration that covers both functions.
enum class Lookup { ProgramFiles, StartMenu, Programs, Desktop };

struct Value {
  std::string name;
  uint32_t type;
  std::string data;  // raw bytes, NULs included
};

struct LookupCase {
  const char* title;
  Lookup lookup;
  bool keyExists;
  std::vector<Value> values;
  std::string expected;
  // Names whose type can still be queried but whose data cannot be fetched, so the lookup gets
  // past its type check and fails in the read itself.
  std::vector<std::string> failingReads = {};
  // Imitates a value that changes between the type query and the fetch.
  uint32_t retypeOnRead = 0;  // when not 0, every fetched value reports this type
};

// The s suffix keeps the NULs: "D:\\Programs\0"s is 12 bytes, 11 characters and the terminator,
// where a plain char pointer would lose the last one. The Program Files rows follow the order of
// the lookup: ProgramFilesDir, then ProgramFilesPath if that gave "", then the default. A failed
// read ends the search instead, so the row with a failing ProgramFilesDir expects "" although
// ProgramFilesPath holds E:\Apps. A missing key also gives "", since the default applies only once
// the key has opened.
const LookupCase Cases[] = {
    {"plain string gets one backslash",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "D:\\Programs\0"s}},
     "D:\\Programs\\"},
    {"trailing backslash kept single",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "D:\\Programs\\\0"s}},
     "D:\\Programs\\"},
    {"ProgramFilesPath when Dir is absent",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesPath", RegSz, "E:\\Apps\0"s}},
     "E:\\Apps\\"},
    {"REG_EXPAND_SZ counts as absent",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegExpandSz, "D:\\Programs\0"s}},
     "C:\\Program Files\\"},
    {"REG_EXPAND_SZ Dir falls to Path",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegExpandSz, "%SystemDrive%\\P\0"s}, {"ProgramFilesPath", RegSz, "E:\\Apps\0"s}},
     "E:\\Apps\\"},
    {"empty string counts as absent",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "\0"s}},
     "C:\\Program Files\\"},
    {"no values: the default", Lookup::ProgramFiles, true, {}, "C:\\Program Files\\"},
    {"missing key: no default", Lookup::ProgramFiles, false, {}, ""},
    {"text ends at the first NUL",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "C:\\X\0more\0"s}},
     "C:\\X\\"},
    {"data without any NUL", Lookup::ProgramFiles, true, {{"ProgramFilesDir", RegSz, "C:\\X"s}}, "C:\\X\\"},
    {"failed read absorbed, no default",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "D:\\P\0"s}, {"ProgramFilesPath", RegSz, "E:\\Apps\0"s}},
     "",
     {"ProgramFilesDir"}},
    {"no longer a string when fetched",
     Lookup::ProgramFiles,
     true,
     {{"ProgramFilesDir", RegSz, "D:\\P\0"s}},
     "",
     {},
     RegBinary},
    {"Programs absent, Start Menu not consulted", Lookup::Programs, true, {{"Start Menu", RegSz, "C:\\Menu\0"s}}, ""},
    {"Desktop plain string",
     Lookup::Desktop,
     true,
     {{"Desktop", RegSz, "C:\\WINDOWS\\Desktop\0"s}},
     "C:\\WINDOWS\\Desktop\\"},
    {"Start Menu trailing backslash kept single",
     Lookup::StartMenu,
     true,
     {{"Start Menu", RegSz, "C:\\Menu\\\0"s}},
     "C:\\Menu\\"},
    {"Start Menu as REG_EXPAND_SZ", Lookup::StartMenu, true, {{"Start Menu", RegExpandSz, "C:\\Menu\0"s}}, ""},
    {"empty Programs stays empty", Lookup::Programs, true, {{"Programs", RegSz, "\0"s}}, ""},
    {"shell folders key missing", Lookup::Desktop, false, {}, ""},
    {"failed Desktop read absorbed", Lookup::Desktop, true, {{"Desktop", RegSz, "C:\\D\0"s}}, "", {"Desktop"}},
};

// Not for Lookup::ProgramFiles, which would come out as sfDesktop; the caller sends that lookup to
// GetProgramFilesDir instead.
ShellFolderKind KindOf(Lookup lookup) {
  return lookup == Lookup::StartMenu ? sfStartMenu : lookup == Lookup::Programs ? sfPrograms : sfDesktop;
}

// The expected names are written out again, so that a mix-up in the lookup's own table is noticed.
const char* ValueNameOf(Lookup lookup) {
  return lookup == Lookup::StartMenu ? "Start Menu" : lookup == Lookup::Programs ? "Programs" : "Desktop";
}

void SetUpRegistry(MemoryRegistry& registry, const LookupCase& c) {
  const bool machine = c.lookup == Lookup::ProgramFiles;
  const RegistryRoot root = machine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  const std::string& key = machine ? CurrentVersionKey : ShellFoldersKey;
  // Needed for rows whose key exists but holds no values, such as the one that expects the
  // default. Rows without a key must list no values either.
  if (c.keyExists) registry.AddKey(root, key);
  // Copied by iterators, so the NULs inside the data and at its end reach the registry.
  for (const Value& v : c.values) registry.SetValue(root, key, v.name, v.type, {v.data.begin(), v.data.end()});
  for (const std::string& name : c.failingReads) registry.FailDataOf(name);
  if (c.retypeOnRead != 0) {
    for (const Value& v : c.values) registry.RetypeOnRead(v.name, c.retypeOnRead);
  }
}

// A shell folder lookup asks about its own value only.
void ExpectOnlyItsValueRead(const MemoryRegistry& registry, Lookup lookup) {
  for (const std::string& line : registry.Log()) {
    if (line.starts_with("Type ") || line.starts_with("Data ")) {
      // Both prefixes are five characters long, so the rest of the line is the value name.
      EXPECT_EQ(line.substr(5), ValueNameOf(lookup));
    }
  }
}

TEST(ShellFolders, LookupCases) {
  for (const LookupCase& c : Cases) {
    SCOPED_TRACE(c.title);
    MemoryRegistry registry;
    SetUpRegistry(registry, c);
    const bool machine = c.lookup == Lookup::ProgramFiles;
    const std::string result = machine ? GetProgramFilesDir(registry) : GetShellFolder(KindOf(c.lookup), registry);
    EXPECT_EQ(result, c.expected);
    // One open even when both Program Files values are tried, because they are in the same key. A
    // missing key counts as no open.
    EXPECT_EQ(registry.Opens(), c.keyExists ? 1 : 0);
    // Holds for the rows with failing reads too: an error must not leave the key open.
    EXPECT_EQ(registry.Closes(), registry.Opens());
    // Program Files is left out because it may rightly ask for two names.
    if (!machine) ExpectOnlyItsValueRead(registry, c.lookup);
  }
}

TEST(ShellFolders, KeyPathsPassedAsWrittenAndReadAfreshEachCall) {
  MemoryRegistry registry;
  registry.SetString(RegistryRoot::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "C:\\P");
  registry.SetString(RegistryRoot::CurrentUser, ShellFoldersKey, "Desktop", "C:\\D");
  EXPECT_EQ(GetProgramFilesDir(registry), "C:\\P\\");
  EXPECT_EQ(GetShellFolder(sfDesktop, registry), "C:\\D\\");
  // The same call again must open the key again; a cached answer would leave only two opens in the
  // log.
  EXPECT_EQ(GetShellFolder(sfDesktop, registry), "C:\\D\\");
  std::vector<std::string> opens;
  for (const std::string& line : registry.Log()) {
    if (line.starts_with("Open ")) opens.push_back(line);
  }
  EXPECT_EQ(opens, (std::vector<std::string>{"Open HKLM\\" + CurrentVersionKey, "Open HKCU\\" + ShellFoldersKey,
                                             "Open HKCU\\" + ShellFoldersKey}));
  EXPECT_EQ(registry.Closes(), 3);
}

// A kind outside the enumeration names no value; it finds nothing rather than reading some value.
TEST(ShellFolders, UnknownKindFindsNothing) {
  MemoryRegistry registry;
  registry.SetString(RegistryRoot::CurrentUser, ShellFoldersKey, "Desktop", "C:\\D");
  // 3 is the first number after sfDesktop. It has no value name, so the lookup returns before it
  // opens a key, hence the zero opens below.
  EXPECT_EQ(GetShellFolder(static_cast<ShellFolderKind>(3), registry), "");
  EXPECT_EQ(registry.Opens(), 0);
}

#ifdef _WIN32
// Wine's registry: ProgramFilesDir is "C:\Program Files" and the user's shell folders are plain strings.
TEST(ShellFoldersWin32, RealRegistry) {
  EXPECT_EQ(GetProgramFilesDir(), "C:\\Program Files\\");
  for (ShellFolderKind kind : {sfStartMenu, sfPrograms, sfDesktop}) {
    const std::string folder = GetShellFolder(kind);
    SCOPED_TRACE(folder);
    // Stops the test before the substr and index below could run past a short or empty result. A
    // bare drive root such as "C:\" has 3 characters and fails here.
    ASSERT_GE(folder.size(), 4u);
    EXPECT_EQ(folder.substr(1, 2), ":\\");
    EXPECT_EQ(folder.back(), '\\');
    // With the check above, this means exactly one backslash at the end.
    EXPECT_NE(folder[folder.size() - 2], '\\');
  }
}
#endif

}  // namespace
}  // namespace szybki
