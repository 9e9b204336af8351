// The uninstaller against the in-memory file system: an install followed by its removal leaves the
// disk as it was; then a table of what the user may have done meanwhile, and what must stay.
#include "install/uninstall_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "extract/payload_reader.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "format/uninstaller_image.h"
#include "install/uninstaller_setup.h"
#include "platform/memory_input_file.h"
#include "testing/archive_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/memory_registry.h"

namespace szybki {
namespace {

constexpr auto& P = testing::RootedPath;
using testing::MemoryFileSystem;
using testing::MemoryRegistry;

// Spelled out rather than built with UninstallKeyFor, so that a change to the parent key or to the
// default title shows up in these tests.
const std::string Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// P() with a trailing separator: a folder path as the install takes it.
std::string FolderPath(const std::string& relative) { return P(relative) + NativeSeparator; }

// A snapshot compared whole, before an install and after its removal. Links made with AddLink have
// a set of their own in the file system and are not part of it.
struct Disk {
  std::set<std::string> files;
  std::set<std::string> folders;
  bool operator==(const Disk&) const = default;
};
Disk DiskOf(const MemoryFileSystem& fs) { return {fs.Files(), fs.Folders()}; }

// Installs the fixture into `folder` as the stub does (the recorder watching the extraction), writes
// one link and sets the uninstaller up; returns the list the uninstaller carries.
const std::vector<testing::FixtureEntry> Payload = {
    {"KESTRIX.EXE", "program"}, {"dane\\b.txt", "bbbb"}, {"dane\\sub\\c.txt", "c"}, {"pusty.txt", ""}};

// The uninstaller program the fixture installers carry after their archive.
const std::vector<uint8_t> UninstallerProgram = Bytes("MZ the uninstaller, signed");

std::vector<uint8_t> WithUninstaller(std::vector<uint8_t> installer, std::vector<uint8_t> program) {
  const auto header = UninstallerImageHeader(static_cast<uint32_t>(program.size()), Crc32Of(program));
  installer.insert(installer.end(), header.begin(), header.end());
  installer.insert(installer.end(), program.begin(), program.end());
  return installer;
}

UninstallList InstallWithUninstaller(MemoryFileSystem& fs, MemoryRegistry& registry, const std::string& folder,
                                     const std::vector<testing::FixtureEntry>& entries = Payload) {
  const std::string installer = P("setup.exe");
  fs.AddFile(installer, WithUninstaller(testing::MakeTaggedInstaller(entries, PayloadOffset), UninstallerProgram));
  NoMessagePump pump;
  SilentStatusLabel label;
  UninstallRecorder recorder(fs);
  ExtractEnvironment env{fs, installer, pump};
  env.checked = &recorder;
  Result<bool> extracted = ExtractPayload(env, PayloadOffset, folder, "", label);
  EXPECT_TRUE(extracted.has_value() && *extracted);
  const std::string link = P("menu/Vantorel.pif");
  fs.AddFile(link, Bytes("link bytes"));
  std::optional<InstalledLink> recorded = RecordLink(fs, link);
  EXPECT_TRUE(recorded.has_value());
  InstallerSettings settings;
  settings.version = "1.2";
  const UninstallerSetup setup{fs, registry, installer, UninstallRoot::CurrentUser};
  Status set = SetUpUninstaller(setup, recorder, settings, {*recorded});
  EXPECT_TRUE(set.has_value()) << set.error().message;
  (void)fs.Remove(installer);
  // The program byte for byte as the installer carried it, the list beside it.
  const std::vector<uint8_t>* uninstaller = fs.File(folder + UninstallerName);
  EXPECT_NE(uninstaller, nullptr);
  if (uninstaller) {
    EXPECT_EQ(*uninstaller, UninstallerProgram);
  }
  const std::vector<uint8_t>* listFile = fs.File(folder + UninstallListName);
  EXPECT_NE(listFile, nullptr);
  if (!listFile) return {};
  MemoryInputFile file(*listFile);
  UninstallList list;
  Result<bool> found = ReadUninstallList(file, 0, list);
  EXPECT_TRUE(found.has_value() && *found);
  return list;
}

TEST(Uninstaller, InstallThenRemovalLeavesTheDiskAsItWas) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("Program Files"));
  fs.AddFolder(P("menu"));
  const Disk before = DiskOf(fs);
  const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("Program Files/Gry/KESTRIX"));
  EXPECT_EQ(list.createdAbove, 1);  // "Gry" was made by the install too
  EXPECT_EQ(list.folders, (std::vector<std::string>{"dane\\sub", "dane", ""}));
  ASSERT_EQ(list.files.size(), 4u);
  EXPECT_TRUE(list.files[0].crcKnown);
  ASSERT_TRUE(registry.HasKey(RegistryRoot::CurrentUser, Key));

  UninstallOutcome first = RemoveInstalled(list, fs, registry);
  EXPECT_TRUE(first.kept.empty());
  EXPECT_TRUE(first.errors.empty());
  EXPECT_FALSE(registry.HasKey(RegistryRoot::CurrentUser, Key));
  EXPECT_EQ(fs.Files(), (std::set<std::string>{P("Program Files/Gry/KESTRIX/Odinstaluj.exe"),
                                               P("Program Files/Gry/KESTRIX/Odinstaluj.dat")}));
  UninstallOutcome second = RemoveUninstallerAndFolders(list, fs);
  EXPECT_TRUE(second.errors.empty());
  EXPECT_EQ(DiskOf(fs), before);
}

// An update over the earlier install: the one uninstaller removes what both wrote, the earlier
// version's files the update no longer has and the folders the first install made.
TEST(Uninstaller, AnUpdateInheritsWhatTheEarlierInstallMade) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  const Disk before = DiskOf(fs);
  InstallWithUninstaller(fs, registry, FolderPath("Gry/KESTRIX"));
  // The install folder exists this time, so the recorder reads the list in the earlier
  // Odinstaluj.exe before the new one replaces it, and merges it into its own.
  const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("Gry/KESTRIX"),
                                                    {{"KESTRIX.EXE", "program v2"}, {"nowe\\d.txt", "d"}});
  EXPECT_EQ(list.createdAbove, 1);
  // nowe was noted first; dane\sub, being deeper, goes before it, and dane, of equal depth, after
  // it. The empty name goes last.
  EXPECT_EQ(list.folders, (std::vector<std::string>{"dane\\sub", "nowe", "dane", ""}));
  // Two files of the update plus three it no longer has; KESTRIX.EXE is in both lists and counted
  // once, with the update's size and CRC-32.
  EXPECT_EQ(list.files.size(), 5u);
  RemoveInstalled(list, fs, registry);
  RemoveUninstallerAndFolders(list, fs);
  EXPECT_EQ(DiskOf(fs), before);
}

// Stored names as the installer turns them into names of its files: here every byte 0xB1 ("ą" in
// Windows-1250) becomes the UTF-8 of "ą", and an earlier list's ANSI byte 0xE6 ("ć") that of "ć".
class ByteNames final : public EntryNameMapper {
 public:
  ByteNames(char byte, const char* utf8) : byte_(byte), utf8_(utf8) {}
  std::string LocalName(std::string_view stored) const override {
    std::string name;
    for (char c : stored) name += c == byte_ ? std::string(utf8_) : std::string(1, c);
    return name;
  }

 private:
  char byte_;
  const char* utf8_;
};

// The list holds the names of the files as written (the installer's UTF-8), not the stored bytes;
// an earlier installer's list, of ANSI names (its folder's too), is taken over with its names
// converted, so that one uninstaller removes both installs' files under their real names. Such a
// list may be in Odinstaluj.dat or, of an earlier builder, in Odinstaluj.exe at the payload offset.
TEST(Uninstaller, ListsTheNamesOfTheFilesAndConvertsAnEarlierAnsiList) {
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "Odinstaluj.dat" : "Odinstaluj.exe");
    MemoryFileSystem fs;
    fs.AddFolder(P("Gry"));
    const std::string folder = FolderPath("Gry/KESTRIX \xC4\x87");
    // An earlier installer's list, in the ANSI code page.
    UninstallList earlier;
    earlier.folder = FolderPath("Gry/KESTRIX \xE6");
    earlier.files = {{"stary\\\xE6.txt", 1, false, 0}};
    earlier.folders = {"stary", ""};
    earlier.links = {{P("menu/\xE6.pif"), 3, 4}};
    Result<std::vector<uint8_t>> earlierBytes = EncodeUninstallList(earlier);
    ASSERT_TRUE(earlierBytes.has_value());
    std::vector<uint8_t>& list = *earlierBytes;
    list[6] = UninstallListAnsiMagic[6];
    const size_t end = list.size() - 4;
    const uint32_t crc = Crc32Of(std::span<const uint8_t>(list).first(end));
    for (size_t i = 0; i < 4; ++i) list[end + i] = static_cast<uint8_t>(crc >> (8 * i));
    std::vector<uint8_t> file(beside ? 0 : static_cast<size_t>(PayloadOffset), 0);
    file.insert(file.end(), list.begin(), list.end());
    fs.AddFolder(P("Gry/KESTRIX \xC4\x87"));
    fs.AddFile(folder + (beside ? UninstallListName : UninstallerName), file);

    const std::string installer = P("setup.exe");
    fs.AddFile(installer, testing::MakeTaggedInstaller({{"dane\\\xB1.txt", "a"}}, PayloadOffset));
    NoMessagePump pump;
    SilentStatusLabel label;
    const ByteNames stored('\xB1', "\xC4\x85"), ansi('\xE6', "\xC4\x87");
    UninstallRecorder recorder(fs, &stored, &ansi);
    ExtractEnvironment env{fs, installer, pump, &stored};
    env.checked = &recorder;
    ASSERT_TRUE(ExtractPayload(env, PayloadOffset, folder, "", label).value_or(false));
    EXPECT_TRUE(fs.Files().contains(P("Gry/KESTRIX \xC4\x87/dane/\xC4\x85.txt")));
    std::vector<std::string> names;
    for (const InstalledFile& installed : recorder.List().files) names.push_back(installed.name);
    EXPECT_EQ(names, (std::vector<std::string>{"dane\\\xC4\x85.txt", "stary\\\xC4\x87.txt"}));
    EXPECT_EQ(recorder.List().folders, (std::vector<std::string>{"dane", "stary", ""}));
    ASSERT_EQ(recorder.EarlierLinks().size(), 1u);
    EXPECT_EQ(recorder.EarlierLinks()[0].path, P("menu/\xC4\x87.pif"));
  }
}

// An earlier builder's uninstaller carried its list in itself, at the payload offset: an update
// over such an install still takes over what it made.
TEST(Uninstaller, AnUpdateInheritsTheListOfAnEarlierBuildersUninstaller) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  const Disk before = DiskOf(fs);
  const std::string folder = FolderPath("Gry/KESTRIX");
  const UninstallList first = InstallWithUninstaller(fs, registry, folder);
  Result<std::vector<uint8_t>> encoded = EncodeUninstallList(first);
  ASSERT_TRUE(encoded.has_value());
  std::vector<uint8_t> earlier(PayloadOffset, 0);
  earlier.insert(earlier.end(), encoded->begin(), encoded->end());
  ASSERT_TRUE(fs.Remove(folder + UninstallListName).has_value());
  fs.AddFile(folder + UninstallerName, earlier);
  const UninstallList list = InstallWithUninstaller(fs, registry, folder, {{"KESTRIX.EXE", "program v2"}});
  EXPECT_EQ(list.files.size(), 4u);
  EXPECT_EQ(list.folders, (std::vector<std::string>{"dane\\sub", "dane", ""}));
  RemoveInstalled(list, fs, registry);
  RemoveUninstallerAndFolders(list, fs);
  EXPECT_EQ(DiskOf(fs), before);
}

// The carried program is checked by its CRC-32 before it takes its name: a damaged one is not
// written, and no entry names it.
TEST(Uninstaller, ADamagedCarriedUninstallerIsNotWritten) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  const std::string installer = P("setup.exe");
  std::vector<uint8_t> bytes =
      WithUninstaller(testing::MakeTaggedInstaller(Payload, PayloadOffset), UninstallerProgram);
  bytes.back() ^= 1;
  fs.AddFile(installer, bytes);
  NoMessagePump pump;
  SilentStatusLabel label;
  UninstallRecorder recorder(fs);
  ExtractEnvironment env{fs, installer, pump};
  env.checked = &recorder;
  const std::string folder = FolderPath("KESTRIX");
  ASSERT_TRUE(ExtractPayload(env, PayloadOffset, folder, "", label).has_value());
  const UninstallerSetup setup{fs, registry, installer, UninstallRoot::CurrentUser};
  Status set = SetUpUninstaller(setup, recorder, InstallerSettings{}, {});
  ASSERT_FALSE(set.has_value());
  EXPECT_NE(set.error().message.find("does not match its CRC-32"), std::string::npos) << set.error().message;
  EXPECT_EQ(fs.File(folder + UninstallerName), nullptr);
  EXPECT_FALSE(registry.HasKey(RegistryRoot::CurrentUser, Key));
}

// Written before the payload (WriteFirst): an install that fails at its last file (a folder of
// that name is there) leaves the uninstaller, a list naming every entry and the entry, and the
// removal leaves the disk as before; a carried uninstaller that fails its check ends the
// extraction before the first file.
TEST(Uninstaller, WrittenFirstAFailedInstallCanBeRemoved) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged uninstaller" : "a folder at the last file's name");
    MemoryFileSystem fs;
    MemoryRegistry registry;
    const std::string installer = P("setup.exe");
    std::vector<uint8_t> bytes =
        WithUninstaller(testing::MakeTaggedInstaller(Payload, PayloadOffset), UninstallerProgram);
    if (damaged) bytes.back() ^= 1;
    fs.AddFile(installer, bytes);
    const std::string folder = FolderPath("KESTRIX");
    if (!damaged) {
      fs.AddFolder(P("KESTRIX"));
      fs.AddFolder(P("KESTRIX/pusty.txt"));
    }
    const Disk before = DiskOf(fs);
    NoMessagePump pump;
    SilentStatusLabel label;
    UninstallRecorder recorder(fs);
    const UninstallerSetup setup{fs, registry, installer, UninstallRoot::CurrentUser};
    const InstallerSettings settings;
    recorder.WriteFirst(setup, settings);
    ExtractEnvironment env{fs, installer, pump};
    env.checked = &recorder;
    ASSERT_FALSE(ExtractPayload(env, PayloadOffset, folder, "", label).has_value());
    if (damaged) {
      EXPECT_EQ(fs.File(folder + "KESTRIX.EXE"), nullptr);
      EXPECT_EQ(fs.File(folder + UninstallerName), nullptr);
      EXPECT_FALSE(registry.HasKey(RegistryRoot::CurrentUser, Key));
      continue;
    }
    EXPECT_NE(fs.File(folder + "KESTRIX.EXE"), nullptr);
    const std::vector<uint8_t>* listFile = fs.File(folder + UninstallListName);
    ASSERT_NE(listFile, nullptr);
    ASSERT_TRUE(registry.HasKey(RegistryRoot::CurrentUser, Key));
    MemoryInputFile file(*listFile);
    UninstallList list;
    Result<bool> found = ReadUninstallList(file, 0, list);
    ASSERT_TRUE(found.has_value() && *found);
    EXPECT_EQ(list.files.size(), Payload.size());
    (void)fs.Remove(installer);
    (void)RemoveInstalled(list, fs, registry);
    (void)RemoveUninstallerAndFolders(list, fs);
    EXPECT_FALSE(registry.HasKey(RegistryRoot::CurrentUser, Key));
    fs.AddFile(installer, bytes);
    EXPECT_EQ(DiskOf(fs), before);
  }
}

TEST(Uninstaller, RegistersTheProgramForWindowsList) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  const std::string folder = FolderPath("KESTRIX");
  InstallWithUninstaller(fs, registry, folder);
  auto text = [&](const std::string& name) -> std::string {
    std::optional<RegistryData> value = registry.Value(RegistryRoot::CurrentUser, Key, name);
    if (!value || value->type != RegSz || value->bytes.empty()) return "<none>";
    return std::string(value->bytes.begin(), value->bytes.end() - 1);
  };
  auto dword = [&](const std::string& name) -> int64_t {
    std::optional<RegistryData> value = registry.Value(RegistryRoot::CurrentUser, Key, name);
    if (!value || value->type != RegDword || value->bytes.size() != 4) return -1;
    return value->bytes[0] | value->bytes[1] << 8 | value->bytes[2] << 16 | value->bytes[3] << 24;
  };
  EXPECT_EQ(text("DisplayName"), "Vantorel");
  EXPECT_EQ(text("DisplayVersion"), "1.2");
  EXPECT_EQ(text("Publisher"), "<none>");  // not given: not written
  EXPECT_EQ(text("InstallLocation"), P("KESTRIX"));
  EXPECT_EQ(text("DisplayIcon"), folder + "KESTRIX.EXE");
  EXPECT_EQ(text("UninstallString"), "\"" + folder + "Odinstaluj.exe\"");
  EXPECT_EQ(text("QuietUninstallString"), "\"" + folder + "Odinstaluj.exe\" /S");
  // 7 + 4 + 1 + 0 bytes, and (12 + 1023) / 1024 = 1 in whole numbers.
  EXPECT_EQ(dword("EstimatedSize"), 1);  // 12 bytes, rounded up to a kilobyte
  EXPECT_EQ(dword("NoModify"), 1);
  EXPECT_EQ(dword("NoRepair"), 1);
}

// What the user did between the install and the removal, and what must be left.
struct Change {
  const char* title;
  void (*change)(MemoryFileSystem&, MemoryRegistry&);
  std::set<std::string> filesLeft;    // relative to the install folder "inst", besides none
  std::set<std::string> foldersLeft;  // the same
  std::vector<std::string> kept;      // named to the user
  bool keyLeft = false;
  bool linkLeft = false;  // the Start Menu link stays
};

TEST(Uninstaller, KeepsWhatTheUserChangedOrAdded) {
  const Change changes[] = {
      {"a changed file (same size) is kept and named, its folders stay",
       [](MemoryFileSystem& fs, MemoryRegistry&) { fs.AddFile(P("inst/dane/b.txt"), Bytes("BBBB")); },
       {"dane/b.txt"},
       {"dane"},
       {"inst/dane/b.txt"}},
      {"a file of another size is kept",
       [](MemoryFileSystem& fs, MemoryRegistry&) { fs.AddFile(P("inst/KESTRIX.EXE"), Bytes("program v2")); },
       {"KESTRIX.EXE"},
       {},
       {"inst/KESTRIX.EXE"}},
      {"a file of the user's own stays, and the folders that hold it",
       [](MemoryFileSystem& fs, MemoryRegistry&) { fs.AddFile(P("inst/dane/sub/moje.txt"), Bytes("x")); },
       {"dane/sub/moje.txt"},
       {"dane", "dane/sub"},
       {}},
      {"an empty folder of the user's own stays",
       [](MemoryFileSystem& fs, MemoryRegistry&) { fs.AddFolder(P("inst/dane/zapisy")); },
       {},
       {"dane", "dane/zapisy"},
       {}},
      {"a changed link is kept and named",
       [](MemoryFileSystem& fs, MemoryRegistry&) { fs.AddFile(P("menu/Vantorel.pif"), Bytes("other link")); },
       {},
       {},
       {"menu/Vantorel.pif"},
       false,
       true},
      {"a link in place of a folder is not followed: named, and what lies behind it untouched",
       [](MemoryFileSystem& fs, MemoryRegistry&) {
         (void)fs.Remove(P("inst/dane/sub/c.txt"));
         (void)fs.Remove(P("inst/dane/b.txt"));
         (void)(*fs.OpenFolder(P("inst/dane")))->RemoveFolderIn("sub");
         // The real folder was emptied and removed first, so the link takes its name. The list
         // still has dane\sub\c.txt, yet the outcome names the link itself, and dane stays because
         // the link is in it.
         fs.AddLink(P("inst/dane/sub"));
       },
       {},
       {"dane"},
       {"inst/dane/sub"}},
      {"a link in place of a file is kept",
       [](MemoryFileSystem& fs, MemoryRegistry&) {
         (void)fs.Remove(P("inst/pusty.txt"));
         fs.AddLink(P("inst/pusty.txt"));
       },
       {},
       {},
       {"inst/pusty.txt"}},
      {"files already removed are no error",
       [](MemoryFileSystem& fs, MemoryRegistry&) { (void)fs.Remove(P("inst/KESTRIX.EXE")); },
       {},
       {},
       {}},
      {"an entry another install took over stays",
       [](MemoryFileSystem&, MemoryRegistry& registry) {
         // Only this value changes, so the row shows that UninstallString decides whose entry it
         // is: the command no longer equals the quoted path of Odinstaluj.exe in inst.
         registry.SetString(RegistryRoot::CurrentUser, Key, "UninstallString", "\"D:\\Inny\\Odinstaluj.exe\"");
       },
       {},
       {},
       {},
       true},
  };
  for (const Change& c : changes) {
    MemoryFileSystem fs;
    MemoryRegistry registry;
    fs.AddFolder(P("menu"));
    const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("inst"));
    c.change(fs, registry);
    // Taken after the change, because the row itself may have added a link.
    const std::set<std::string> linksBefore = fs.Links();
    UninstallOutcome outcome = RemoveInstalled(list, fs, registry);
    UninstallOutcome second = RemoveUninstallerAndFolders(list, fs);
    EXPECT_TRUE(outcome.errors.empty() && second.errors.empty()) << c.title;
    std::set<std::string> files, folders;
    for (const std::string& f : c.filesLeft) files.insert(P("inst/" + f));
    if (c.linkLeft) files.insert(P("menu/Vantorel.pif"));
    for (const std::string& f : c.foldersLeft) folders.insert(P("inst/" + f));
    // inst stays as long as a file, a folder or a link is left in it. The Start Menu link does not
    // count here: the helper writes it as an ordinary file, and it lies in menu.
    if (!c.filesLeft.empty() || !folders.empty() || !fs.Links().empty()) folders.insert(P("inst"));
    folders.insert(P("menu"));
    EXPECT_EQ(fs.Files(), files) << c.title;
    EXPECT_EQ(fs.Folders(), folders) << c.title;
    EXPECT_EQ(fs.Links(), linksBefore) << c.title << ": a link is never removed nor followed";
    std::vector<std::string> kept;
    for (const std::string& k : c.kept) kept.push_back(P(k));
    EXPECT_EQ(outcome.kept, kept) << c.title;
    EXPECT_EQ(registry.HasKey(RegistryRoot::CurrentUser, Key), c.keyLeft) << c.title;
  }
}

TEST(Uninstaller, NeverRemovesAFolderTheInstallDidNotMake) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  fs.AddFolder(P("Pulpit/dane"));  // the user's folders, empty, before the install
  const Disk before = DiskOf(fs);
  const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("Pulpit"));
  // Pulpit and dane were there before, so neither the empty name nor dane is listed; only dane\sub
  // had to be made.
  EXPECT_EQ(list.folders, (std::vector<std::string>{"dane\\sub"}));
  RemoveInstalled(list, fs, registry);
  RemoveUninstallerAndFolders(list, fs);
  EXPECT_EQ(DiskOf(fs), before);
}

TEST(Uninstaller, AnInstallFolderReplacedByALinkIsNotEntered) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("inst"));
  fs.AddLink(P("inst"));
  const std::set<std::string> files = fs.Files();
  UninstallOutcome outcome = RemoveInstalled(list, fs, registry);
  RemoveUninstallerAndFolders(list, fs);
  // The folder itself is named once, in place of the payload files listed in it.
  EXPECT_EQ(outcome.kept, (std::vector<std::string>{P("inst")}));
  std::set<std::string> left = files;
  left.erase(P("menu/Vantorel.pif"));  // the link is outside the folder and still ours
  EXPECT_EQ(fs.Files(), left);
}

// A list rewritten by someone else names what no install writes: nothing of it is removed, and
// the uninstaller refuses it before it asks (ListStaysInPlace).
TEST(Uninstaller, AForgedListRemovesNothingOutsideTheFolder) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  fs.AddFile(P("windows/win.ini"), Bytes("[fonts]"));
  const UninstallList installed = InstallWithUninstaller(fs, registry, FolderPath("inst"));
  const std::string linkFolders[] = {FolderPath("menu"), FolderPath("Pulpit")};
  EXPECT_TRUE(ListStaysInPlace(installed, linkFolders));
  const InstalledFile winIni{"..\\windows\\win.ini", 7, true, 0x2F7F5E5Bu};
  struct Forgery {
    const char* what;
    void (*forge)(UninstallList&, const InstalledFile&);
  };
  const Forgery forgeries[] = {
      {"a file above the folder", [](UninstallList& l, const InstalledFile& f) { l.files.push_back(f); }},
      {"a file by its full path",
       [](UninstallList& l, const InstalledFile& f) {
         l.files.push_back({P("windows/win.ini"), f.size, false, 0});
       }},
      {"a folder above the folder", [](UninstallList& l, const InstalledFile&) { l.folders.push_back("..\\windows"); }},
      {"an install folder with ..",
       [](UninstallList& l, const InstalledFile&) { l.folder = FolderPath("inst/../windows"); }},
      {"a relative install folder",
       [](UninstallList& l, const InstalledFile&) { l.folder = "windows" + std::string(1, NativeSeparator); }},
      {"a link outside the link folders",
       [](UninstallList& l, const InstalledFile& f) {
         l.links.push_back({P("windows/win.ini"), f.size, f.crc});
       }},
      {"a link below a link folder's sub-folder",
       [](UninstallList& l, const InstalledFile& f) {
         l.links.push_back({P("menu/../windows/win.ini"), f.size, f.crc});
       }},
  };
  for (const Forgery& forgery : forgeries) {
    SCOPED_TRACE(forgery.what);
    UninstallList list = installed;
    forgery.forge(list, winIni);
    EXPECT_FALSE(ListStaysInPlace(list, linkFolders));
  }
}

TEST(Uninstaller, WithoutACrcTheSizeDecides) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("inst"));
  for (InstalledFile& file : list.files) file.crcKnown = false;  // an archive without integrity tags
  // Four bytes, as installed: with no CRC-32 to tell it apart from bbbb, it is removed.
  fs.AddFile(P("inst/dane/b.txt"), Bytes("BBBB"));
  // Nine bytes against the seven of "program", so the size alone keeps it.
  fs.AddFile(P("inst/KESTRIX.EXE"), Bytes("changed!!"));
  UninstallOutcome outcome = RemoveInstalled(list, fs, registry);
  EXPECT_EQ(outcome.kept, (std::vector<std::string>{P("inst/KESTRIX.EXE")}));
  EXPECT_FALSE(fs.HasFile(P("inst/dane/b.txt")));
}

// An unchanged file that is in use belongs under errors, not under kept, and unlike a kept file it
// holds back the removal of the registry entry.
TEST(Uninstaller, AFileThatCannotBeRemovedIsAnError) {
  MemoryFileSystem fs;
  MemoryRegistry registry;
  fs.AddFolder(P("menu"));
  const UninstallList list = InstallWithUninstaller(fs, registry, FolderPath("inst"));
  fs.SetInUse(P("inst/KESTRIX.EXE"));
  UninstallOutcome outcome = RemoveInstalled(list, fs, registry);
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_NE(outcome.errors[0].find("KESTRIX.EXE"), std::string::npos);
  EXPECT_TRUE(fs.HasFile(P("inst/KESTRIX.EXE")));
  EXPECT_TRUE(registry.HasKey(RegistryRoot::CurrentUser, Key)) << "kept for a second run";
  // Once the file is free, a second run finishes the work.
  fs.ClearInUse(P("inst/KESTRIX.EXE"));
  // The same list again: the files and the link that went in the first run are no error now, and
  // with nothing failing the registry entry goes too.
  UninstallOutcome again = RemoveInstalled(list, fs, registry);
  EXPECT_TRUE(again.errors.empty());
  EXPECT_FALSE(fs.HasFile(P("inst/KESTRIX.EXE")));
  EXPECT_FALSE(registry.HasKey(RegistryRoot::CurrentUser, Key));
}

}  // namespace
}  // namespace szybki
