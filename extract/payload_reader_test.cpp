// The payload reader over the in-memory file system: what it writes, in which order, what the
// label shows, and that a damaged or unsafe archive writes nothing at all.
#include "extract/payload_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "format/bounded_reader.h"
#include "format/payload_format.h"
#include "testing/archive_fixture.h"
#include "testing/encoded_installer.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

using testing::AppendRawEntry;
using testing::FixtureEntry;
using testing::MakeInstaller;
using testing::MakeTaggedInstaller;
using testing::MemoryFileSystem;
using testing::RunLengthBlock;

constexpr int32_t Stub = 64;  // most fixtures carry a short stub; the offset is a parameter
const std::string Failure = "refused";
const std::string Done = "unpacked";

constexpr auto& P = testing::RootedPath;

// The reader's reports in order: "unpacking 1/2", "unpacked", "refused".
class RecordingLabel final : public StatusLabel {
 public:
  void ShowUnpacking(int number, int count) override {
    captions.push_back("unpacking " + std::to_string(number) + "/" + std::to_string(count));
  }
  void ShowUnpacked() override { captions.push_back(Done); }
  void ShowRefused() override { captions.push_back(Failure); }
  void ShowWritten(const std::string& path) override { written.push_back(path); }
  std::vector<std::string> captions;
  std::vector<std::string> written;  // the files in place, in order
};

// Notes how many captions had been set at each call, to show the pump runs after each caption.
class RecordingPump final : public MessagePump {
 public:
  explicit RecordingPump(const RecordingLabel& label) : label_(label) {}
  void ProcessMessages() override { calls.push_back(label_.captions.size()); }
  std::vector<size_t> calls;

 private:
  const RecordingLabel& label_;
};

class PayloadReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.AddFolder(P("inst")); }

  Result<bool> Extract(const std::vector<uint8_t>& installer, const std::string& target, int32_t offset = Stub,
                       const std::string& password = "") {
    fs.AddFile(exe, installer);
    filesBefore = fs.Files();
    foldersBefore = fs.Folders();
    return ExtractPayload(ExtractEnvironment{fs, exe, pump}, offset, target, password, label);
  }

  std::string Content(const std::string& path) {
    const std::vector<uint8_t>* bytes = fs.File(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
  }

  void ExpectNothingWritten() {
    EXPECT_EQ(fs.Files(), filesBefore);
    EXPECT_EQ(fs.Folders(), foldersBefore);
    EXPECT_TRUE(fs.LogOf("CreateOutputFile").empty());
    EXPECT_TRUE(fs.LogOf("CreateExclusiveIn").empty());
  }

  MemoryFileSystem fs;
  std::string exe = P("inst/setup.exe");
  RecordingLabel label;
  RecordingPump pump{label};
  std::set<std::string> filesBefore;
  std::set<std::string> foldersBefore;
};

TEST_F(PayloadReaderTest, UnpacksEveryEntryWithProgressAndPumpBeforeEach) {
  auto installer = MakeInstaller({{"KESTRIX.EXE", "MZ program"}, {"data\\pl\\teksty.txt", "tekst"}}, Stub);
  Result<bool> result = Extract(installer, P("dest"));
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(*result);
  EXPECT_EQ(Content(P("dest/KESTRIX.EXE")), "MZ program");
  EXPECT_EQ(Content(P("dest/data/pl/teksty.txt")), "tekst");
  EXPECT_EQ(label.captions, (std::vector<std::string>{"unpacking 1/2", "unpacking 2/2", Done}));
  EXPECT_EQ(pump.calls, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(label.written, (std::vector<std::string>{P("dest/KESTRIX.EXE"), P("dest/data/pl/teksty.txt")}));
  EXPECT_EQ(fs.Opens(), fs.Closes());
}

TEST_F(PayloadReaderTest, CreatesEachFolderLevelInOrderAndReturnsToTheInstallersFolder) {
  auto installer = MakeInstaller({{"a\\b\\c.txt", "x"}}, Stub);
  ASSERT_TRUE(Extract(installer, P("inst/dest")).value_or(false));
  // Every level from the root is attempted; "inst" exists already, and that attempt fails quietly.
  EXPECT_EQ(fs.LogOf("CreateFolder"),
            (std::vector<std::string>{P("inst"), P("inst/dest"), P("inst/dest/a"), P("inst/dest/a/b")}));
  EXPECT_EQ(fs.CurrentFolder(), P("inst"));
  EXPECT_EQ(Content(P("inst/dest/a/b/c.txt")), "x");
}

TEST_F(PayloadReaderTest, EmptyTargetMeansTheInstallersOwnFolder) {
  ASSERT_TRUE(Extract(MakeInstaller({{"a.txt", "abc"}}, Stub), "").value_or(false));
  EXPECT_EQ(Content(P("inst/a.txt")), "abc");
}

TEST_F(PayloadReaderTest, ReplacesAnExistingFile) {
  fs.AddFile(P("dest/a.txt"), std::vector<uint8_t>(100, 'z'));
  ASSERT_TRUE(Extract(MakeInstaller({{"a.txt", "new"}}, Stub), P("dest") + NativeSeparator).value_or(false));
  EXPECT_EQ(Content(P("dest/a.txt")), "new");
}

TEST_F(PayloadReaderTest, MoreRecordsThanDeclaredAreExtractedAndShownAsStored) {
  auto installer = MakeInstaller({{"1.txt", "a"}, {"2.txt", "b"}, {"3.txt", "c"}}, Stub, 2);
  ASSERT_TRUE(Extract(installer, P("dest")).value_or(false));
  EXPECT_EQ(label.captions, (std::vector<std::string>{"unpacking 1/2", "unpacking 2/2", "unpacking 3/2", Done}));
  EXPECT_EQ(Content(P("dest/3.txt")), "c");
}

TEST_F(PayloadReaderTest, BytesAfterTheLastRecordWithoutTheMarkerEndTheArchiveQuietly) {
  auto installer = MakeInstaller({{"a.txt", "abc"}}, Stub);
  std::vector<uint8_t> signature(300, 0x30);  // an Authenticode blob appended after building
  installer.insert(installer.end(), signature.begin(), signature.end());
  ASSERT_TRUE(Extract(installer, P("dest")).value_or(false));
  EXPECT_EQ(label.captions.back(), Done);
}

TEST_F(PayloadReaderTest, AnEmptyArchiveCompletesAndCreatesNothing) {
  ASSERT_TRUE(Extract(MakeInstaller({}, Stub), P("dest")).value_or(false));
  EXPECT_EQ(label.captions, std::vector<std::string>{Done});
  ExpectNothingWritten();
}

// The block is decoded straight from the installer: its size prefix, then its bit stream in
// pieces of at most BoundedReadPiece bytes, each read only once a bit of it is needed, and never
// a byte past the block. (These blocks' bits all lie in the first piece; the padding behind them
// is never read.) No read holds more than one piece, whatever the block's size.
TEST_F(PayloadReaderTest, DecodesBlocksFromTheInstallerThroughOneBoundedBuffer) {
  const struct {
    size_t packedSize;
    std::vector<std::string> reads;  // the last reads of the installer
  } cases[] = {
      {2048, {"4", "2044"}},
      {2049, {"4", "2045"}},
      {4 + BoundedReadPiece, {"4", std::to_string(BoundedReadPiece)}},
      {4 + 3 * BoundedReadPiece + 1, {"4", std::to_string(BoundedReadPiece)}},
  };
  for (const auto& c : cases) {
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    ASSERT_TRUE(
        Extract(MakeInstaller({{"a.bin", std::string(5000, 'q'), c.packedSize}}, Stub), P("dest")).value_or(false));
    std::vector<std::string> reads = fs.LogOf("Read");
    EXPECT_EQ(std::vector<std::string>(reads.end() - 2, reads.end()), c.reads) << c.packedSize;
    EXPECT_EQ(Content(P("dest/a.bin")), std::string(5000, 'q'));
  }
}

TEST_F(PayloadReaderTest, UnrecognisedHeaderIsFalseWithTheFailureText) {
  const auto good = MakeInstaller({{"a.txt", "abc"}}, Stub);
  struct Case {
    const char* what;
    std::vector<uint8_t> installer;
    int32_t offset;
    std::string password;
  };
  const Case cases[] = {
      {"wrong password", good, Stub, "tajne"},
      {"wrong offset", good, Stub + 1, ""},
      {"offset past the end", good, 1 << 30, ""},
      {"shorter than offset + 9", std::vector<uint8_t>(good.begin(), good.begin() + Stub + 8), Stub, ""},
      {"no payload at PayloadOffset", good, PayloadOffset, ""},
  };
  for (const Case& c : cases) {
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    label.captions.clear();
    Result<bool> result = Extract(c.installer, P("dest"), c.offset, c.password);
    ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().message;
    EXPECT_FALSE(*result) << c.what;
    EXPECT_EQ(label.captions, std::vector<std::string>{Failure}) << c.what;
    ExpectNothingWritten();
  }
}

TEST_F(PayloadReaderTest, PasswordAndTheRealPayloadOffsetWork) {
  auto installer = MakeInstaller({{"a.txt", "abc"}}, PayloadOffset, -1, "tajne");
  ASSERT_TRUE(Extract(installer, P("dest"), PayloadOffset, "tajne").value_or(false));
  EXPECT_EQ(Content(P("dest/a.txt")), "abc");
}

// Each case spoils a good archive whose first entry is fine: that entry must not be written either.
struct DamageCase {
  const char* what;
  std::function<void(std::vector<uint8_t>&, MemoryFileSystem&)> spoil;
  ErrorKind kind;
  const char* message;
};

const std::vector<uint8_t> Evil = RunLengthBlock("evil");
const size_t EvilSize = Evil.size();

void AppendEvil(std::vector<uint8_t>& installer, std::string_view name) {
  AppendRawEntry(installer, name, static_cast<int32_t>(EvilSize), Evil);
}

const DamageCase Damage[] = {
    {"dot-dot name", [](auto& b, auto&) { AppendEvil(b, "..\\evil.dll"); }, ErrorKind::Unsafe, "\"..\""},
    {"deep dot-dot", [](auto& b, auto&) { AppendEvil(b, "a/../../evil.dll"); }, ErrorKind::Unsafe, "\"..\""},
    {"drive name", [](auto& b, auto&) { AppendEvil(b, "C:\\evil.dll"); }, ErrorKind::Unsafe, "colon"},
    {"absolute name", [](auto& b, auto&) { AppendEvil(b, "/etc/evil"); }, ErrorKind::Unsafe, "absolute"},
    {"device name", [](auto& b, auto&) { AppendEvil(b, "data\\CON.txt"); }, ErrorKind::Unsafe, "reserved device"},
    {"name length 82",
     [](auto& b, auto&) {
       AppendEvil(b, "x.txt");
       b[b.size() - EvilSize - EntryRecordSize + RecordNameOffset] = 82;
     },
     ErrorKind::Damaged, "name length 82 is above 81"},
    {"packed size 3",
     [](auto& b, auto&) {
       AppendRawEntry(b, "x.txt", 3, {0, 0, 0});
     },
     ErrorKind::Damaged, "packed size 3 is below 4"},
    {"negative packed size", [](auto& b, auto&) { AppendRawEntry(b, "x.txt", -5, {}); }, ErrorKind::Damaged,
     "packed size -5 is below 4"},
    {"record cut short",
     [](auto& b, auto&) {
       AppendEvil(b, "x.txt");
       b.resize(b.size() - EvilSize - 40);
     },
     ErrorKind::Damaged, "ends inside the entry record"},
    {"record cut inside its marker",
     [](auto& b, auto&) {
       AppendEvil(b, "x.txt");
       b.resize(b.size() - EvilSize - EntryRecordSize + 10);
     },
     ErrorKind::Damaged, "ends inside the entry record"},
    {"block cut short",
     [](auto& b, auto&) {
       AppendEvil(b, "x.txt");
       b.pop_back();
     },
     ErrorKind::Damaged, "ends inside its packed block"},
    {"fewer records than declared", [](auto& b, auto&) { b[Stub + SignatureSize] = 3; }, ErrorKind::Damaged,
     "declares 3 files but holds only 1"},
    {"file count cut off", [](auto& b, auto&) { b.resize(Stub + SignatureSize + 2); }, ErrorKind::Damaged,
     "file count"},
    {"folder below the target is a link",
     [](auto& b, auto& fs) {
       AppendEvil(b, "sub\\x.txt");
       fs.AddLink(P("dest/sub"));
     },
     ErrorKind::Unsafe, "symbolic link"},
    {"file is a link", [](auto&, auto& fs) { fs.AddLink(P("dest/ok.txt")); }, ErrorKind::Unsafe, "symbolic link"},
    // The pre-scan looks at a folder once for the entries that share it, but never skips one below it.
    {"folder below a shared folder is a link",
     [](auto& b, auto& fs) {
       AppendEvil(b, "sub\\a.txt");
       AppendEvil(b, "sub\\deep\\x.txt");
       fs.AddFolder(P("dest/sub"));
       fs.AddLink(P("dest/sub/deep"));
     },
     ErrorKind::Unsafe, "symbolic link"},
};

// Each folder is looked at for links once before anything is written, however many entries share
// it, and once more when it is opened; consecutive entries that share it keep it open meanwhile.
TEST_F(PayloadReaderTest, AFolderSharedByEntriesIsLookedAtAndOpenedOnce) {
  auto installer = MakeInstaller({{"d\\a.txt", "1"}, {"d\\b.txt", "2"}, {"d\\e\\c.txt", "3"}, {"f.txt", "4"}}, Stub);
  fs.AddFolder(P("dest"));
  ASSERT_TRUE(Extract(installer, P("dest")).value_or(false));
  const std::vector<std::string> queries = fs.LogOf("IsLink");
  EXPECT_EQ(std::count(queries.begin(), queries.end(), fs.Normalize(P("dest/d"))), 1 + 1);
  EXPECT_EQ(std::count(queries.begin(), queries.end(), fs.Normalize(P("dest/d/e"))), 1 + 1);
  // The target once, "d" once for the three entries below it, "e" once.
  EXPECT_EQ(fs.LogOf("OpenFolder").size(), 1u);
  EXPECT_EQ(fs.LogOf("OpenFolderBelow").size(), 2u);
  EXPECT_EQ(fs.LogOf("FolderExists").size(), 2u);  // before the look for links, and before the first write
  EXPECT_EQ(Content(P("dest/d/e/c.txt")), "3");
  EXPECT_EQ(Content(P("dest/f.txt")), "4");
  EXPECT_EQ(fs.Opens(), fs.Closes());
}

// A target that is not there yet has nothing in it to look at before the writes: each folder is
// looked at once, as it is opened, and no file's name is asked about at all.
TEST_F(PayloadReaderTest, ATargetNotThereYetIsNotLookedIntoBeforeTheWrites) {
  auto installer = MakeInstaller({{"d\\a.txt", "1"}, {"d\\b.txt", "2"}, {"f.txt", "3"}}, Stub);
  ASSERT_TRUE(Extract(installer, P("dest")).value_or(false));
  const std::vector<std::string> queries = fs.LogOf("IsLink");
  EXPECT_EQ(std::count(queries.begin(), queries.end(), fs.Normalize(P("dest/d"))), 1);
  for (const char* file : {"dest/d/a.txt", "dest/d/b.txt", "dest/f.txt"}) {
    EXPECT_EQ(std::count(queries.begin(), queries.end(), fs.Normalize(P(file))), 0) << file;
  }
  EXPECT_EQ(Content(P("dest/d/b.txt")), "2");
  EXPECT_EQ(Content(P("dest/f.txt")), "3");
}

TEST_F(PayloadReaderTest, DamagedOrUnsafeArchivesWriteNothingAndNameTheProblem) {
  for (const DamageCase& c : Damage) {
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    fs.AddFolder(P("dest"));
    label.captions.clear();
    auto installer = MakeInstaller({{"ok.txt", "fine"}}, Stub);
    c.spoil(installer, fs);
    Result<bool> result = Extract(installer, P("dest"));
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().kind, c.kind) << c.what << ": " << result.error().message;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << c.what << ": " << result.error().message;
    EXPECT_NE(result.error().message.find(exe), std::string::npos) << result.error().message;
    EXPECT_EQ(label.captions, std::vector<std::string>{Failure}) << c.what;
    ExpectNothingWritten();
    EXPECT_EQ(fs.Opens(), fs.Closes()) << c.what;
  }
}

TEST_F(PayloadReaderTest, DamagedPackedDataIsAnErrorNamingTheEntry) {
  auto installer = MakeInstaller({}, Stub, 1);
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), 100);  // 100 bytes promised, no bit stream to give them
  AppendRawEntry(installer, "data\\a.bin", 4, block);
  Result<bool> result = Extract(installer, P("dest"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Damaged) << result.error().message;
  EXPECT_NE(result.error().message.find("entry 1 \"data\\a.bin\""), std::string::npos) << result.error().message;
  EXPECT_EQ(fs.Opens(), fs.Closes());
}

TEST_F(PayloadReaderTest, ARelativeTargetIsRefused) {
  Result<bool> result = Extract(MakeInstaller({{"a.txt", "abc"}}, Stub), "dest");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Usage);
  ExpectNothingWritten();
}

TEST_F(PayloadReaderTest, OpensTheInstallerReadOnlyAndRestoresTheOpenMode) {
  const auto good = MakeInstaller({{"a.txt", "abc"}}, Stub);
  for (int32_t offset : {Stub, Stub + 1}) {  // recognised, and not
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    fs.AddFile(exe, good);
    fs.SetReadOnly(exe);  // an installer on a CD
    CurrentFileOpenMode() = FileOpenMode::ReadWrite;
    Result<bool> result = Extract(good, P("dest"), offset);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(fs.OpenReadModes(), std::vector<FileOpenMode>{FileOpenMode::ReadOnly});
    EXPECT_EQ(CurrentFileOpenMode(), FileOpenMode::ReadWrite);
  }
  CurrentFileOpenMode() = FileOpenMode::ReadOnly;
}

// Whatever call fails, the run ends cleanly: no file left open, the open mode restored, and a
// success only when every file is there whole.
// Each file is whole or absent, an existing one whole old or whole new, and no temporary file is
// left; a failure is an error naming the installer or the file concerned.
TEST_F(PayloadReaderTest, AFailureAtAnyCallLeavesNoOpenFileAndNeverAFalseSuccess) {
  const auto good =
      MakeTaggedInstaller({{"a\\b.txt", "abc"}, {"c.txt", std::string(3000, 'd')}, {"e.txt", "ef"}}, Stub);
  auto arrange = [&] {
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    fs.AddFile(P("dest/c.txt"), {'o', 'l', 'd'});
  };
  arrange();
  ASSERT_TRUE(Extract(good, P("dest")).value_or(false));
  const int calls = fs.Calls();
  for (int k = 1; k <= calls; ++k) {
    arrange();
    fs.FailAtCall(k);
    Result<bool> result = Extract(good, P("dest"));
    EXPECT_EQ(fs.Opens(), fs.Closes()) << "k=" << k;
    EXPECT_EQ(CurrentFileOpenMode(), FileOpenMode::ReadOnly) << "k=" << k;
    const bool done = result.has_value() && *result;
    EXPECT_TRUE(done || !result.has_value()) << "k=" << k << ": a recognised archive is never a false";
    if (!result.has_value()) {
      EXPECT_TRUE(result.error().message.find(exe) != std::string::npos ||
                  result.error().message.find(P("dest")) != std::string::npos)
          << "k=" << k << ": " << result.error().message;
    }
    const std::string a = Content(P("dest/a/b.txt"));
    const std::string c = Content(P("dest/c.txt"));
    const std::string e = Content(P("dest/e.txt"));
    EXPECT_TRUE(a == "abc" || (!done && a == "<missing>")) << "k=" << k;
    EXPECT_TRUE(c == std::string(3000, 'd') || (!done && c == "old")) << "k=" << k;
    EXPECT_TRUE(e == "ef" || (!done && e == "<missing>")) << "k=" << k;
    for (const std::string& path : fs.Files())
      EXPECT_FALSE(path.ends_with(".szybki-part")) << "k=" << k << ": " << path;
  }
}

// An unpacked CRC that disagrees with what the block decodes to (a builder's fault, since the
// packed CRC covers it): the entry is not written, the one before it stays, nothing half-written.
TEST_F(PayloadReaderTest, ContentsThatDoNotMatchTheTagAreNotWritten) {
  auto installer = testing::MakeTaggedInstaller({{"a.txt", "first"}}, Stub);
  installer[Stub + SignatureSize] = 2;
  const auto block = RunLengthBlock("second");
  AppendRawEntry(installer, "b.txt", static_cast<int32_t>(block.size()), block, testing::ContentCrc("other"));
  Result<bool> result = Extract(installer, P("dest"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Damaged);
  EXPECT_NE(result.error().message.find("entry 2 \"b.txt\": the unpacked contents do not match the integrity tag"),
            std::string::npos)
      << result.error().message;
  EXPECT_EQ(Content(P("dest/a.txt")), "first");
  EXPECT_EQ(fs.Files(), (std::set<std::string>{P("inst/setup.exe"), P("dest/a.txt")}));
}

// The file-system faults a person meets: each an error naming the file (never its temporary
// name), the file of that name left as it was, and no temporary file left behind.
struct DiskCase {
  const char* what;
  std::function<void(MemoryFileSystem&)> arrange;
  const char* message;
};

const DiskCase Disk[] = {
    {"full disk: room for 100 of 5000 bytes", [](auto& fs) { fs.LimitSpace(fs.UsedSpace() + 100); },
     "b.txt: cannot write: the disk is full"},
    {"read-only target folder", [](auto& fs) { fs.SetReadOnly(P("dest")); }, "b.txt: access denied (read-only folder)"},
    {"existing read-only file", [](auto& fs) { fs.SetReadOnly(P("dest/b.txt")); },
     "b.txt: access denied (read-only), cannot rename"},
    {"file in use", [](auto& fs) { fs.SetInUse(P("dest/b.txt")); }, "b.txt: in use by another program, cannot rename"},
};

TEST_F(PayloadReaderTest, DiskFaultsAreErrorsNamingTheFileAndSpoilNothing) {
  const auto installer = MakeInstaller({{"b.txt", std::string(5000, 'n')}}, Stub);
  for (const DiskCase& c : Disk) {
    fs = MemoryFileSystem();
    fs.AddFolder(P("inst"));
    fs.AddFile(P("dest/b.txt"), {'o', 'l', 'd'});
    fs.AddFile(exe, installer);
    c.arrange(fs);
    Result<bool> result = ExtractPayload(ExtractEnvironment{fs, exe, pump}, Stub, P("dest"), "", label);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().kind, ErrorKind::Io) << c.what;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << c.what << ": " << result.error().message;
    EXPECT_EQ(Content(P("dest/b.txt")), "old") << c.what;
    EXPECT_EQ(fs.Files(), (std::set<std::string>{exe, P("dest/b.txt")})) << c.what;
    EXPECT_EQ(fs.Opens(), fs.Closes()) << c.what;
  }
}

// Writes `installer` as root/setup.exe on the real disk and unpacks it below root/dest, through
// `fs` (the machine's own file system, or one that changes the disk at some call).
Result<bool> ExtractOnDisk(const std::filesystem::path& root, const std::vector<uint8_t>& installer,
                           FileSystem& fs = NativeFileSystem()) {
  const std::string exe = (root / "setup.exe").string();
  std::ofstream(exe, std::ios::binary)
      .write(reinterpret_cast<const char*>(installer.data()), std::streamsize(installer.size()));
  RecordingLabel label;
  RecordingPump pump(label);
  return ExtractPayload(ExtractEnvironment{fs, exe, pump}, Stub, (root / "dest").string(), "", label);
}

namespace stdfs = std::filesystem;

// A scratch folder of the real disk with the target folder "dest" and a folder "outside" in it.
class OnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(root / "dest");
    stdfs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "secret", std::ios::binary) << "secret";
  }
  std::string Text(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testing::ScratchFolder scratch;
  stdfs::path root = scratch.path();
};

// Things a person or another program left at the name the temporary file used to have
// ("a.txt.szybki-part"). None is opened, written through or removed, and the entry is written.
struct PlantedCase {
  const char* what;
  std::function<void(const stdfs::path& at, const stdfs::path& secret)> plant;
};

const PlantedCase Planted[] = {
    {"a hard link to a file outside the target", [](auto& at, auto& secret) { stdfs::create_hard_link(secret, at); }},
#ifndef _WIN32
    {"a symbolic link", [](auto& at, auto& secret) { stdfs::create_symlink(secret, at); }},
    {"a FIFO", [](auto& at, auto&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
#endif
};

TEST_F(OnDiskTest, WhatIsFoundAtTheOldTemporaryNameIsNeitherWrittenThroughNorRemoved) {
  for (const PlantedCase& c : Planted) {
    const stdfs::path planted = root / "dest" / "a.txt.szybki-part";
    stdfs::remove(planted);
    stdfs::remove(root / "dest" / "a.txt");
    c.plant(planted, root / "outside" / "secret");
    // An open of a FIFO would block until a reader comes: run it aside, and be that reader if it hangs.
    auto run = std::async(std::launch::async, [&] {
      return ExtractOnDisk(root, MakeInstaller({{"a.txt", "new"}}, Stub));
    });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << c.what << ": the extraction hangs";
#ifndef _WIN32
      int reader = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
      run.wait();
      ::close(reader);
#endif
    }
    Result<bool> result = run.get();
    EXPECT_TRUE(result.has_value() && *result) << c.what << ": " << (result ? "" : result.error().message);
    const bool regular = stdfs::is_regular_file(stdfs::symlink_status(root / "dest" / "a.txt"));
    EXPECT_TRUE(regular) << c.what;
    if (regular) {
      EXPECT_EQ(Text(root / "dest" / "a.txt"), "new") << c.what;  // reading a FIFO would block
    }
    EXPECT_EQ(Text(root / "outside" / "secret"), "secret") << c.what;
    EXPECT_TRUE(stdfs::exists(stdfs::symlink_status(planted))) << c.what << ": removed";
  }
}

#ifndef _WIN32
// The machine's file system, with one change made at one moment: after the `swapAfter`-th
// IsLink call (the last check the reader makes before it writes), the folder dest/sub is
// replaced by a symbolic link to a folder outside, as a local process racing the run could.
class SwappingFileSystem final : public FileSystem {
 public:
  SwappingFileSystem(int swapAfter, std::function<void()> swap) : swapAfter_(swapAfter), swap_(std::move(swap)) {}
  Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) override { return fs_.OpenRead(path); }
  Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) override {
    return fs_.CreateOutputFile(path);
  }
  bool FolderExists(const std::string& path) override { return fs_.FolderExists(path); }
  bool CreateFolder(const std::string& path) override { return fs_.CreateFolder(path); }
  bool SetCurrentFolder(const std::string& path) override { return fs_.SetCurrentFolder(path); }
  Status Rename(const std::string& from, const std::string& to) override { return fs_.Rename(from, to); }
  Status Remove(const std::string& path) override { return fs_.Remove(path); }
  bool IsLink(const std::string& path) override {
    const bool link = fs_.IsLink(path);
    if (++isLinkCalls_ == swapAfter_) swap_();
    return link;
  }
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override { return fs_.OpenFolder(path); }
  uint64_t UniqueToken() override { return fs_.UniqueToken(); }

 private:
  FileSystem& fs_ = NativeFileSystem();
  int swapAfter_;
  std::function<void()> swap_;
  int isLinkCalls_ = 0;
};

// The checks all pass, then dest/sub becomes a link to outside/: nothing may be written there.
TEST_F(OnDiskTest, AFolderSwappedForALinkAfterTheChecksIsRefusedNotFollowed) {
  stdfs::create_directories(root / "dest" / "sub");
  // The check before anything is written asks about dest/sub and dest/sub/a.txt, the one before
  // the entry about dest/sub: the third call is the last one.
  SwappingFileSystem fs(3, [&] {
    stdfs::rename(root / "dest" / "sub", root / "dest" / "sub-moved");
    stdfs::create_directory_symlink(root / "outside", root / "dest" / "sub");
  });
  Result<bool> result = ExtractOnDisk(root, MakeInstaller({{"sub\\a.txt", "new"}}, Stub), fs);
  ASSERT_FALSE(result.has_value()) << "a write through the swapped link was reported as success";
  EXPECT_EQ(result.error().kind, ErrorKind::Unsafe) << result.error().message;
  EXPECT_NE(result.error().message.find("symbolic link"), std::string::npos) << result.error().message;
  EXPECT_EQ(std::distance(stdfs::directory_iterator(root / "outside"), {}), 1) << "only the secret is outside";
  EXPECT_EQ(Text(root / "outside" / "secret"), "secret");
}

// The checks all pass, then a symbolic link to a file outside takes the file's own name: the file
// written replaces the link, and nothing is written through it.
TEST_F(OnDiskTest, ALinkPutAtTheFilesNameAfterTheChecksIsReplacedNotWrittenThrough) {
  SwappingFileSystem fs(1, [&] { stdfs::create_symlink(root / "outside" / "secret", root / "dest" / "a.txt"); });
  Result<bool> result = ExtractOnDisk(root, MakeInstaller({{"a.txt", "new"}}, Stub), fs);
  ASSERT_TRUE(result.has_value() && *result) << (result ? "" : result.error().message);
  EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(root / "dest" / "a.txt")));
  EXPECT_EQ(Text(root / "dest" / "a.txt"), "new");
  EXPECT_EQ(Text(root / "outside" / "secret"), "secret");
}
#endif

#ifndef _WIN32
// On the real disk: a folder below the target that is a symbolic link stops the whole run.
TEST(PayloadReaderOnDiskTest, NeverWritesThroughASymbolicLinkBelowTheTarget) {
  namespace stdfs = std::filesystem;
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  stdfs::create_directories(root / "dest");
  stdfs::create_directories(root / "elsewhere");
  stdfs::create_directory_symlink(root / "elsewhere", root / "dest" / "data");
  Result<bool> result = ExtractOnDisk(root, MakeInstaller({{"a.txt", "a"}, {"data\\b.txt", "b"}}, Stub));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Unsafe) << result.error().message;
  EXPECT_TRUE(stdfs::is_empty(root / "elsewhere"));
  EXPECT_FALSE(stdfs::exists(root / "dest" / "a.txt"));
}
#endif

#ifdef _WIN32
// Under Wine, on the real disk: an existing read-only file stops the run with its name, keeps
// its contents, and the entries before it stay written.
TEST(PayloadReaderOnDiskTest, AnExistingReadOnlyFileIsAnErrorNamingItAndStaysAsItWas) {
  namespace stdfs = std::filesystem;
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  stdfs::create_directories(root / "dest");
  std::ofstream(root / "dest" / "b.txt", std::ios::binary) << "old";
  stdfs::permissions(root / "dest" / "b.txt", stdfs::perms::owner_write, stdfs::perm_options::remove);
  Result<bool> result = ExtractOnDisk(root, MakeTaggedInstaller({{"a.txt", "a"}, {"b.txt", "new"}}, Stub));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Io) << result.error().message;
  EXPECT_NE(result.error().message.find((root / "dest" / "b.txt").string() + ": is read-only, not replaced"),
            std::string::npos)
      << result.error().message;
  std::ifstream kept(root / "dest" / "b.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  kept.close();
  EXPECT_TRUE(stdfs::exists(root / "dest" / "a.txt"));
  EXPECT_FALSE(stdfs::exists(root / "dest" / "b.txt.szybki-part"));
  stdfs::permissions(root / "dest" / "b.txt", stdfs::perms::owner_write, stdfs::perm_options::add);
}

TEST_F(PayloadReaderTest, AUncTargetGetsItsFoldersBelowTheShare) {
  fs.AddFolder("\\\\server\\share");
  ASSERT_TRUE(Extract(MakeInstaller({{"a\\b.txt", "x"}}, Stub), "\\\\server\\share\\inst").value_or(false));
  EXPECT_EQ(fs.LogOf("CreateFolder"),
            (std::vector<std::string>{"\\\\server\\share\\inst", "\\\\server\\share\\inst\\a"}));
  EXPECT_EQ(Content("\\\\server\\share\\inst\\a\\b.txt"), "x");
}
#endif

// A decode queue that runs nothing until it is waited on, then every queued job from the newest
// back: later entries always finish decoding before earlier ones, as they may on threads.
class NewestFirstQueue final : public DecodeQueue {
 public:
  NewestFirstQueue(FileSystem& fs, std::string exe, size_t depth, int64_t budget)
      : fs_(fs), exe_(std::move(exe)), depth_(depth), budget_(budget) {}
  size_t Depth() const override { return depth_; }
  bool Full(int64_t bytes) const override {
    int64_t queued = 0;
    for (const DecodeJob* job : queued_) queued += job->bytes;
    return queued + bytes > budget_;
  }
  void Submit(DecodeJob& job) override { queued_.push_back(&job); }
  void Wait(DecodeJob& job) override {
    if (std::find(queued_.begin(), queued_.end(), &job) == queued_.end()) return;  // ran already
    for (auto it = queued_.rbegin(); it != queued_.rend(); ++it) {
      Result<std::unique_ptr<InputFile>> file = fs_.OpenRead(exe_);
      ASSERT_TRUE(file.has_value());
      (*it)->Run(**file);
    }
    queued_.clear();
  }

 private:
  FileSystem& fs_;
  std::string exe_;
  size_t depth_;
  int64_t budget_;
  std::vector<DecodeJob*> queued_;
};

// With entries decoded ahead and out of order, the files, the folders, the error and the
// captions are those of one entry at a time: a file is renamed into place only after every entry
// before it, and none after a failing one is. The window is bounded by a count of entries, or by
// bytes (a budget of 1: one entry at a time), alike. A large entry's segments are decoded last
// first, each written at its place in the file.
TEST(PayloadReaderAheadTest, EntriesDecodedOutOfOrderEndAsOneAtATime) {
  std::vector<uint8_t> damaged = MakeInstaller({{"a.txt", "1"}, {"b\\c.txt", "22"}}, Stub, 6);
  std::vector<uint8_t> block = RunLengthBlock("333");
  PutLe32(block.data(), 4);  // one byte more than its stream gives
  AppendRawEntry(damaged, "b\\bad.bin", static_cast<int32_t>(block.size()), block);
  const std::vector<uint8_t> later = RunLengthBlock("later");
  for (const char* name : {"d.txt", "e.txt", "b\\f.txt"}) {
    AppendRawEntry(damaged, name, static_cast<int32_t>(later.size()), later);
  }
  // A file and then a folder of the same name: refused by the pre-scan, so never decoded ahead.
  const std::vector<uint8_t> fileThenFolder = MakeInstaller({{"x", "file"}, {"X\\y.txt", "below"}}, Stub);
  std::vector<FixtureEntry> many;
  for (int i = 0; i < 10; ++i) many.push_back({"m\\" + std::to_string(i) + ".txt", std::string(i * 10, 'm')});
  std::string large;
  for (uint32_t x = 7; large.size() < (5u << 19); x = x * 69069u + 1) large += std::to_string(x >> 24) + " ";
  const std::vector<uint8_t> segmented =
      testing::MakeEncodedInstaller({{"a.txt", "before"}, {"large.txt", large}, {"b.txt", "after"}}, Stub);
  const struct {
    const char* what;
    std::vector<uint8_t> installer;
    size_t written;  // files reported in place
  } cases[] = {{"sound", MakeInstaller(many, Stub), 10},
               {"damaged third of six", damaged, 2},
               {"file then folder", fileThenFolder, 0},
               {"a large entry in segments", segmented, 3}};
  for (const auto& c : cases) {
    std::optional<std::set<std::string>> files;
    std::map<std::string, std::vector<uint8_t>> contents;
    std::string outcome;
    std::vector<std::string> captions, written;
    for (int window : {0, 1, 2}) {
      const bool ahead = window > 0;
      MemoryFileSystem fs;
      fs.AddFolder(P("inst"));
      const std::string exe = P("inst/setup.exe");
      fs.AddFile(exe, c.installer);
      RecordingLabel label;
      RecordingPump pump{label};
      NewestFirstQueue queue(fs, exe, window == 1 ? 3 : 64, window == 1 ? INT64_MAX : 1);
      const ExtractEnvironment env{fs, exe, pump};
      Result<bool> result = ahead ? ExtractPayloadAhead(env, queue, Stub, P("dest"), "", label)
                                  : ExtractPayload(env, Stub, P("dest"), "", label);
      const std::string got = result ? (*result ? "true" : "false") : result.error().message;
      if (!ahead) {
        files = fs.Files();
        for (const std::string& path : *files) contents[path] = *fs.File(path);
        outcome = got;
        captions = label.captions;
        written = label.written;
        EXPECT_EQ(written.size(), c.written) << c.what;
        // Each file reported written is there, in archive order; the damaged one and those after it are not.
        for (const std::string& path : written) EXPECT_TRUE(files->contains(path)) << c.what << ": " << path;
        continue;
      }
      EXPECT_EQ(label.written, written) << c.what << ", window " << window;
      EXPECT_EQ(fs.Files(), *files) << c.what << ", window " << window;
      for (const auto& [path, bytes] : contents) {
        EXPECT_TRUE(fs.HasFile(path) && *fs.File(path) == bytes) << c.what << ", window " << window << ": " << path;
      }
      EXPECT_EQ(got, outcome) << c.what << ", window " << window;
      EXPECT_EQ(label.captions, captions) << c.what << ", window " << window;
      EXPECT_EQ(fs.Opens(), fs.Closes()) << c.what << ", window " << window;
    }
  }
}

}  // namespace
}  // namespace szybki
