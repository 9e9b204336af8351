// The shortcut writer over fakes: what is set in the link and in which order, which folder it is
// saved in, when a folder is created, the fatal end, and that every link taken is released.
// Under Wine the same routine runs against the real shell link object and disk.
#include "shell/shortcut.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/fatal_error.h"
#include "testing/fake_shell_link.h"
#include "testing/memory_file_system.h"
#include "testing/memory_registry.h"

#ifdef _WIN32
#include <filesystem>

#include "platform/com_init.h"
#include "platform/shell_link.h"
#include "testing/test_support.h"
#endif

namespace szybki {
namespace {

// SetFolder and FolderChoice store their values under this key of CurrentUser, where
// GetShellFolder has to find them. With another key every lookup would give "" and each test would
// take the fatal path.
const std::string ShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string NoShellFolder = "Niestabilność SYSTEMU!";

// Show returns here instead of ending the process, so CreateShortcut runs on to its `return {}`
// and reports success. A test therefore recognises the fatal end by `texts`, not by the Status.
class RecordingFatal final : public FatalError {
 public:
  void Show(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class ShortcutTest : public ::testing::Test {
 protected:
  // The folder may be given without a closing backslash: LinkFilePath only joins folder and name,
  // so the backslash seen in the saved paths comes from GetShellFolder.
  void SetFolder(const std::string& name, const std::string& folder, uint32_t type = RegSz) {
    registry.SetString(RegistryRoot::CurrentUser, ShellFoldersKey, name, folder, type);
  }
  Status Create(LinkFolder where, const std::string& target = "C:\\Program Files\\KESTRIX\\KESTRIX.EXE") {
    return CreateShortcut(where, target, "", "Vantorel", seams);
  }
  std::vector<std::string> Saves() const {
    std::vector<std::string> saves;
    for (const std::string& line : links.Log()) {
      if (line.starts_with("Save ")) saves.push_back(line);
    }
    return saves;
  }

  testing::FakeShellLinkFactory links;
  testing::MemoryRegistry registry;
  testing::MemoryFileSystem files;
  RecordingFatal fatal;
  // Holds references to the four fakes above, so it must stay declared after them. The text
  // pointer stays valid because NoShellFolder is a constant of the whole file.
  ShortcutSeams seams{links, registry, files, fatal, NoShellFolder.c_str()};
};

TEST_F(ShortcutTest, SetsArgumentsPathAndWorkingFolderThenSavesWithoutRemembering) {
  SetFolder("Programs", "C:\\Menu\\Programs");
  ASSERT_TRUE(Create(LinkFolder::ProgramsMenu));
  // The whole log is compared, so order counts: the three setters must come before Save, and
  // Release comes last, when CreateShortcut returns and its unique_ptr destroys the link.
  // "SetArguments " ends in a space because the arguments are empty.
  EXPECT_EQ(links.Log(), (std::vector<std::string>{
                             "Create",
                             "SetArguments ",
                             "SetPath C:\\Program Files\\KESTRIX\\KESTRIX.EXE",
                             "SetWorkingDirectory C:\\Program Files\\KESTRIX\\",
                             "Save C:\\Menu\\Programs\\Vantorel.pif remember=0",
                             "Release",
                         }));
  EXPECT_EQ(links.SavedNames(), std::vector<std::u16string>{u"C:\\Menu\\Programs\\Vantorel.pif"});
  EXPECT_EQ(links.Released(), links.Acquired());
  EXPECT_TRUE(fatal.texts.empty());
}

// `savedIn` ends with its backslash, so the expected path is simply `savedIn` plus "Vantorel.pif".
struct FolderCase {
  const char* title;
  LinkFolder where;
  std::map<std::string, std::string> folders;  // value name -> plain string
  std::string savedIn;                         // "" when the fatal end comes instead
  bool created;                                // the folder saved in was asked to be created
};

const FolderCase FolderCases[] = {
    {"Programs known",
     LinkFolder::ProgramsMenu,
     {{"Programs", "C:\\Menu\\Programs"}, {"Start Menu", "C:\\Menu"}},
     "C:\\Menu\\Programs\\",
     true},
    {"one backslash before the name",
     LinkFolder::ProgramsMenu,
     {{"Programs", "C:\\Menu\\Programs\\"}},
     "C:\\Menu\\Programs\\",
     true},
    {"Programs absent: Start Menu", LinkFolder::ProgramsMenu, {{"Start Menu", "C:\\Menu"}}, "C:\\Menu\\", true},
    {"Programs and Start Menu absent", LinkFolder::ProgramsMenu, {{"Desktop", "C:\\Desktop"}}, "", false},
    {"Desktop known, never created",
     LinkFolder::Desktop,
     {{"Desktop", "C:\\Desktop"}, {"Programs", "C:\\Menu\\Programs"}},
     "C:\\Desktop\\",
     false},
    {"Desktop absent, no fallback",
     LinkFolder::Desktop,
     {{"Programs", "C:\\Menu\\Programs"}, {"Start Menu", "C:\\Menu"}},
     "",
     false},
};

TEST_F(ShortcutTest, FolderChoice) {
  for (const FolderCase& c : FolderCases) {
    SCOPED_TRACE(c.title);
    testing::FakeShellLinkFactory caseLinks;
    testing::MemoryRegistry caseRegistry;
    testing::MemoryFileSystem caseFiles;
    RecordingFatal caseFatal;
    for (const auto& [name, folder] : c.folders)
      caseRegistry.SetString(RegistryRoot::CurrentUser, ShellFoldersKey, name, folder);
    const ShortcutSeams caseSeams{caseLinks, caseRegistry, caseFiles, caseFatal, NoShellFolder.c_str()};

    ASSERT_TRUE(CreateShortcut(c.where, "C:\\P\\KESTRIX.EXE", "", "Vantorel", caseSeams));
    const bool fatalEnd = c.savedIn.empty();
    EXPECT_EQ(caseFatal.texts, fatalEnd ? std::vector<std::string>{NoShellFolder} : std::vector<std::string>{});
    const std::vector<std::u16string> expectedSaves =
        fatalEnd ? std::vector<std::u16string>{}
                 : std::vector<std::u16string>{NativeToUtf16(c.savedIn + "Vantorel.pif")};
    EXPECT_EQ(caseLinks.SavedNames(), expectedSaves);
    // The path the unattended run logs is the one saved.
    EXPECT_EQ(ShortcutPath(c.where, "Vantorel", caseRegistry),
              fatalEnd ? std::u16string() : NativeToUtf16(c.savedIn + "Vantorel.pif"));
    const std::vector<std::string> expectedCreates =
        c.created ? std::vector<std::string>{caseFiles.Normalize(c.savedIn)} : std::vector<std::string>{};
    EXPECT_EQ(caseFiles.LogOf("CreateFolder"), expectedCreates);
    EXPECT_EQ(caseLinks.Acquired(), 3);
    EXPECT_EQ(caseLinks.Released(), caseLinks.Acquired());
    EXPECT_EQ(caseRegistry.Closes(), caseRegistry.Opens());
  }
}

// The later of the two separators decides. In "C:\a:b.exe" that is the colon at index 4, so five
// characters are kept, "C:\a:". In "C:run.exe" it is the colon at index 1, which leaves "C:".
TEST(WorkingFolder, CutAfterLastBackslashOrColon) {
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\Apps\\Tool\\run.exe", "D:\\Apps\\Tool\\"},
      {"C:run.exe", "C:"},
      {"C:\\a:b.exe", "C:\\a:"},
      {"run.exe", ""},
      {"", ""},
  };
  for (const auto& [target, folder] : cases) EXPECT_EQ(WorkingFolderOf(target), folder) << target;
}

TEST_F(ShortcutTest, TargetWithoutFolderSetsEmptyWorkingFolder) {
  SetFolder("Desktop", "C:\\Desktop");
  ASSERT_TRUE(Create(LinkFolder::Desktop, "KESTRIX.EXE"));
  // Entry 3 follows Create, SetArguments and SetPath. The setter is still called for a target
  // without a folder, with empty text.
  EXPECT_EQ(links.Log().at(3), "SetWorkingDirectory ");
}

// The folder is looked up only once the link object exists; a COM failure leaves before that.
TEST_F(ShortcutTest, LinkObjectFailureIsAnErrorNamingTheLink) {
  SetFolder("Programs", "C:\\Menu\\Programs");
  links.FailCreation(
      Error{ErrorKind::Io, "cannot create the shell link object (HRESULT 0x80040154: Class not registered)"});
  Status made = Create(LinkFolder::ProgramsMenu);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind, ErrorKind::Io);
  // WithContext puts the file name, extension included, before the factory's message and leaves
  // the error kind as it was.
  EXPECT_EQ(made.error().message,
            "Vantorel.pif: cannot create the shell link object (HRESULT 0x80040154: Class not registered)");
  EXPECT_TRUE(registry.Log().empty());
  EXPECT_TRUE(Saves().empty());
  // Both are 0 here, since the fake counts interfaces only for a link it really makes.
  EXPECT_EQ(links.Released(), links.Acquired());
}

// A packager's settings: the extension asked for, the name in the installer's code page and the
// folder in the machine's, each converted on its own.
TEST_F(ShortcutTest, TheLinkTakesTheExtensionAndTheNamesCodePage) {
  SetFolder("Desktop", "C:\\Pulpit");
  const LinkNaming naming{".lnk", 1250};
  ASSERT_TRUE(CreateShortcut(LinkFolder::Desktop, "C:\\Gry\\Gra.exe", "", "Gra \xB9", seams, naming));
  EXPECT_EQ(links.SavedNames(),
            std::vector<std::u16string>{NativeToUtf16("C:\\Pulpit\\") + CodePageToUtf16("Gra \xB9.lnk", 1250)});
#ifdef _WIN32
  EXPECT_EQ(CodePageToUtf16("Gra \xB9.lnk", 1250), u"Gra \u0105.lnk");  // "ą", whatever the ANSI code page
  EXPECT_EQ(CodePageToUtf16("\xCF\xF0", 1251), u"\u041F\u0440");
#endif
}

#ifdef _WIN32
// The real shell link object and disk, with the shell folders pointed into a temporary folder.
class ShortcutWin32Test : public ShortcutTest {
 protected:
  void SetUp() override {
    InitializeCom();
    std::filesystem::create_directories(root / "Menu");
  }
  void TearDown() override { UninitializeCom(); }
  Status CreateReal(LinkFolder where) {
    const ShortcutSeams real{NativeShellLinkFactory(), registry, NativeFileSystem(), fatal, NoShellFolder.c_str()};
    return CreateShortcut(where, (root / "KESTRIX.EXE").string(), "", "Vantorel", real);
  }
  testing::ScratchFolder scratch;
  std::filesystem::path root = scratch.path();
};

// "Menu" exists from SetUp, so just the last level is missing, the one level CreateFolder can add.
TEST_F(ShortcutWin32Test, MissingProgramsFolderIsCreatedWhenItsParentExists) {
  SetFolder("Programs", (root / "Menu" / "Programy").string());
  ASSERT_TRUE(CreateReal(LinkFolder::ProgramsMenu));
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "Menu" / "Programy" / "Vantorel.pif"));
  EXPECT_TRUE(fatal.texts.empty());
}

// A folder that is registered but absent from disk is not the fatal case, which needs an empty
// lookup. Save has nowhere to write, and CreateShortcut does not look at its result, so it still
// succeeds.
TEST_F(ShortcutWin32Test, MissingDesktopIsNotCreatedAndTheSaveFailsQuietly) {
  SetFolder("Desktop", (root / "Pulpit").string());
  ASSERT_TRUE(CreateReal(LinkFolder::Desktop));
  EXPECT_FALSE(std::filesystem::exists(root / "Pulpit"));
  EXPECT_TRUE(fatal.texts.empty());
}
#endif

}  // namespace
}  // namespace szybki
