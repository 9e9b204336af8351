// `szybki pack` and `szybki to-lzh` as a packager runs them: the built program on real folders
// and on jlha's archives, its installers checked by `szybki verify`/`extract` and by the peers
// lhasa and 7-Zip, bit for bit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <tuple>

#include "cli/exit_code.h"
#include "format/archive_index.h"
#include "format/archive_writer.h"
#include "format/payload_format.h"
#include "format/segment_map.h"
#include "format/settings_record.h"
#include "format/uninstall_list.h"
#include "pack/lha/lha_reader.h"
#include "pack/pe_image.h"
#include "pack/pe_resources.h"
#include "pack/version_resource.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::Outcome;

struct SampleFile {
  std::string name;  // "/" between folders
  Bytes bytes;
};

// A modest slice of the corpus: text, executables, an empty and a tiny file, nested folders.
std::vector<SampleFile> Samples() {
  return {
      {"GPL-3", testing::CorpusPrefix("GPL-3", 40000)},
      {"bin/notepad.exe", testing::CorpusPrefix("notepad.exe", 200000)},
      {"bin/lib/user32.dll", testing::CorpusPrefix("user32.dll", 150000)},
      {"docs/copyrights.txt", testing::CorpusPrefix("copyrights.txt", 100000)},
      {"docs/empty.txt", {}},
      {"one", {'1'}},
  };
}

// The least a stub must be: a 32-bit Windows program's headers (MZ, the PE signature, machine
// i386, an executable image), then filler.
Bytes FakeStub(uint16_t machine = 0x014C, uint16_t characteristics = 0x0102) {
  Bytes stub(1000, 'S');
  stub[0] = 'M';
  stub[1] = 'Z';
  PutLe32(stub.data() + 0x3C, 0x80);
  std::memcpy(stub.data() + 0x80, "PE\0\0", 4);
  stub[0x84] = static_cast<uint8_t>(machine);
  stub[0x85] = static_cast<uint8_t>(machine >> 8);
  stub[0x96] = static_cast<uint8_t>(characteristics);
  stub[0x97] = static_cast<uint8_t>(characteristics >> 8);
  return stub;
}

class PackCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteWholeFile(scratch / "stub.bin", FakeStub()); }

  Outcome Szybki(const std::string& arguments) {
    return testing::RunCapturing(std::string(SZYBKI_CLI) + " " + arguments, scratch.path());
  }
  std::string Path(const std::string& name) const { return (scratch / name).string(); }
  void WriteSamples(const std::string& folder, const std::vector<SampleFile>& files) {
    for (const SampleFile& f : files) testing::WriteWholeFile(scratch / (folder + "/" + f.name), f.bytes);
  }
  void ExpectSameFiles(const std::string& folder, const std::vector<SampleFile>& files) {
    for (const SampleFile& f : files) {
      ASSERT_TRUE(fs::exists(scratch / (folder + "/" + f.name))) << folder << "/" << f.name;
      EXPECT_TRUE(testing::ReadWholeFile(scratch / (folder + "/" + f.name)) == f.bytes) << folder << "/" << f.name;
    }
  }
  // With the built-in stub, a whole Windows program.
  std::string Packed(const std::string& from, const std::string& out, const std::string& more = "") {
    return from + " -o " + Path(out) + " " + more;
  }
  std::string Pack(const std::string& from, const std::string& out, const std::string& more = "") {
    return from + " -o " + Path(out) + " --stub " + Path("stub.bin") + " " + more;
  }

  testing::ScratchFolder scratch;
};

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(PackCommandsTest, FromLzhCarriesJlhaMembersVerbatimAndExtractsBitExact) {
  std::vector<SampleFile> files = Samples();
  WriteSamples("in", files);
  // Folders given whole: jlha adds a -lhd- member for each, which the installer does not need.
  ASSERT_EQ(testing::Run("cd " + Path("in") + " && jlha ao5 ../j.lzh GPL-3 bin docs one"), 0);
  Outcome packed = Szybki("pack " + Pack("--from-lzh " + Path("j.lzh"), "setup.exe"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(testing::Run(std::string(SZYBKI_CLI) + " verify " + Path("setup.exe")), 0);
  Outcome extracted = Szybki("extract " + Path("setup.exe") + " " + Path("out"));
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  ExpectSameFiles("out", files);

  // Every -lh5- stream of jlha's is in the installer byte for byte: carried, not recompressed;
  // the -lh0- ones (the empty and the tiny file) were compressed by us.
  Bytes archive = testing::ReadWholeFile(scratch / "j.lzh");
  Bytes setup = testing::ReadWholeFile(scratch / "setup.exe");
  MemoryInputFile archiveFile(archive);
  int verbatim = 0, stored = 0, folders = 0;
  const std::vector<LhaMember> members = ReadLhaArchive(archiveFile, "j.lzh").value();
  for (const LhaMember& member : members) {
    bool lh5 = member.method == "-lh5-";
    (member.IsFolder() ? folders : lh5 ? verbatim : stored)++;
    if (lh5) {
      Bytes stream = ReadLhaMemberData(archiveFile, member).value();
      EXPECT_TRUE(Contains(setup, stream)) << member.name;
    }
  }
  EXPECT_EQ(verbatim, 4);
  EXPECT_EQ(stored, 2);
  EXPECT_GE(folders, 3);
  EXPECT_EQ(Bytes(setup.begin(), setup.begin() + 1000), FakeStub());
  EXPECT_EQ(Bytes(setup.begin() + 1000, setup.begin() + PayloadOffset), Bytes(PayloadOffset - 1000, 0));
}

// Another method, or -lh5- data that does not give what the member's CRC-16 says: refused,
// naming the member, and nothing written.
TEST_F(PackCommandsTest, FromLzhRefusesMembersItCannotCarryNamingThem) {
  WriteSamples("in", {{"big.txt", testing::CorpusPrefix("GPL-3", 20000)}});
  ASSERT_EQ(testing::Run("cd " + Path("in") + " && jlha ao6 ../six.lzh big.txt && jlha ao5 ../five.lzh big.txt"), 0);
  Bytes damaged = testing::ReadWholeFile(scratch / "five.lzh");
  damaged[damaged.size() / 2] ^= 0x10;
  testing::WriteWholeFile(scratch / "damaged.lzh", damaged);
  struct Case {
    const char* archive;
    const char* message;
  };
  for (const Case& c : {Case{"six.lzh", "-lh6-"}, Case{"damaged.lzh", "big.txt"}}) {
    Outcome packed = Szybki("pack " + Pack("--from-lzh " + Path(c.archive), "setup.exe"));
    EXPECT_EQ(packed.exitCode, 1) << c.archive;
    EXPECT_NE(packed.err.find("big.txt"), std::string::npos) << packed.err;
    EXPECT_NE(packed.err.find(c.message), std::string::npos) << packed.err;
    EXPECT_FALSE(fs::exists(scratch / "setup.exe"));
  }
}

TEST_F(PackCommandsTest, FolderGivesTheSameBytesEveryTime) {
  WriteSamples("in", Samples());
  Outcome first = Szybki("pack " + Pack(Path("in"), "a.exe"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("6 files"), std::string::npos) << first.out;  // not a terminal: one summary line
  Outcome second = Szybki("pack " + Pack(Path("in"), "b.exe", "--quiet"));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out + second.err, "");
  EXPECT_TRUE(testing::ReadWholeFile(scratch / "a.exe") == testing::ReadWholeFile(scratch / "b.exe"));
  // Nor on the threads it is made on: one entry at a time, or several side by side.
  for (const char* threads : {"--threads 1", "--threads 5"}) {
    Outcome limited = Szybki("pack " + Pack(Path("in"), "c.exe", std::string("--quiet ") + threads));
    ASSERT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_TRUE(testing::ReadWholeFile(scratch / "a.exe") == testing::ReadWholeFile(scratch / "c.exe")) << threads;
  }
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    EXPECT_EQ(entry.path().string().find("part"), std::string::npos) << entry.path();
}

TEST_F(PackCommandsTest, RefusesNamesTheInstallerCannotCarry) {
  struct Case {
    std::string name;
    std::string options;
  };
  const Case cases[] = {
      {"CON.txt", ""},
      {"aux", ""},
      {"trailing.", ""},
      {"trailing ", ""},
      {"a:b", ""},
      {"what?", ""},
      {"tab\there", ""},
      {"dir/LPT1", ""},
      {std::string(82, 'n'), ""},
      {"ok/" + std::string(79, 'n'), ""},  // 82 bytes with its folder
      {"日本.txt", ""},
      {"Łódź.txt", "--codepage 1252"},
      {"bad\xFFutf8", ""},
  };
  for (const Case& c : cases) {
    testing::ScratchFolder folder;
    testing::WriteWholeFile(folder / c.name, {'x'});
    testing::WriteWholeFile(folder / "fine.txt", {'y'});
    Outcome packed = Szybki("pack '" + folder.path().string() + "' -o " + Path("setup.exe") + " --stub " +
                            Path("stub.bin") + " " + c.options);
    EXPECT_EQ(packed.exitCode, 1) << c.name;
    std::string shown = c.name.substr(c.name.rfind('/') + 1);
    EXPECT_NE(packed.err.find(shown.substr(0, 3)), std::string::npos) << c.name << ": " << packed.err;
    EXPECT_FALSE(fs::exists(scratch / "setup.exe")) << c.name;
  }
  // The same letters accepted where the code page has them.
  testing::ScratchFolder polish;
  testing::WriteWholeFile(polish / "Łódź.txt", {'x'});
  EXPECT_EQ(Szybki("pack " + polish.path().string() + " -o " + Path("pl.exe") + " --stub " + Path("stub.bin")).exitCode,
            0);
}

// Names that are one file on Windows, which a Linux folder can hold side by side: refused with
// both names in the message, and nothing written.
TEST_F(PackCommandsTest, RefusesNamesThatAreOneFileOnWindowsNamingBoth) {
  struct Case {
    std::vector<std::string> files;
    std::string options;
    std::string message;
  };
  const Case cases[] = {
      {{"ą.txt", "Ą.txt"}, "", "\"Ą.txt\" and \"ą.txt\" are one file on Windows with code page 1250"},
      {{"Привет.txt", "ПРИВЕТ.txt"}, "--codepage 1251", "\"ПРИВЕТ.txt\" and \"Привет.txt\" are one file"},
      {{"a", "A/b.txt"}, "", "\"a\" and \"A\\b.txt\" cannot both be written"},
      {{"dane/żółw", "DANE/ŻÓŁW/x"}, "", "\"dane\\żółw\" and \"DANE\\ŻÓŁW\\x\" cannot both be written"},
      // Every clash in one run, each on a line of its own.
      {{"ą.txt", "Ą.txt", "x/Y", "x/y"},
       "",
       "\"x\\Y\" and \"x\\y\" are one file on Windows (they differ only in letter case)\n"
       "szybki: entries \"Ą.txt\" and \"ą.txt\" are one file on Windows with code page 1250"},
  };
  for (const Case& c : cases) {
    testing::ScratchFolder folder;
    for (const std::string& name : c.files) testing::WriteWholeFile(folder / name, {'x'});
    Outcome packed = Szybki("pack '" + folder.path().string() + "' -o " + Path("setup.exe") + " --stub " +
                            Path("stub.bin") + " " + c.options);
    EXPECT_EQ(packed.exitCode, 1) << c.files[0];
    EXPECT_NE(packed.err.find(c.message), std::string::npos) << packed.err;
    EXPECT_FALSE(fs::exists(scratch / "setup.exe")) << c.files[0];
  }
}

// Each member's packed data in payload.lzh is its entry's stream in setup.exe, the segment map left
// out; the large sample has one.
void ExpectStreamsExportedWithoutMaps(const testing::ScratchFolder& scratch) {
  Bytes archive = testing::ReadWholeFile(scratch / "payload.lzh");
  Bytes setup = testing::ReadWholeFile(scratch / "setup.exe");
  MemoryInputFile archiveFile(archive);
  MemoryInputFile setupFile(setup);
  const ArchiveIndex index = ScanArchive(setupFile, PayloadOffset, "").value();
  const std::vector<LhaMember> members = ReadLhaArchive(archiveFile, "payload.lzh").value();
  ASSERT_EQ(members.size(), index.entries.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const SegmentMap map = ReadSegmentMap(setupFile, index.entries[i]).value();
    if (members[i].originalSize > 0) {
      EXPECT_EQ(members[i].packedSize, map.streamBytes) << members[i].name;
    }
    EXPECT_EQ(!map.starts.empty(), members[i].name == "bin\\segmented.dll") << members[i].name;
  }
}

// The peers read what to-lzh exports bit for bit, a file packed in segments (its stream's blocks
// starting anew every MiB, its segment map left out of the export) among the rest.
TEST_F(PackCommandsTest, ToLzhPassesLhasa7ZipAndJlhaBitExact) {
  std::vector<SampleFile> files = Samples();
  // 75 bytes as stored: no room for a tag, so the installer ends with the integrity table.
  files.push_back({"docs/" + std::string(66, 'n') + ".txt", testing::CorpusPrefix("GPL-3", 3000)});
  files.push_back({"bin/segmented.dll", testing::CorpusPrefix("user32.dll", 5 << 19)});
  WriteSamples("in", files);
  for (const char* level : {"--fast", "--best", ""}) {
    Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", level));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    Outcome exported = Szybki("to-lzh " + Path("setup.exe") + " " + Path("payload.lzh"));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(testing::Run("lhasa -t " + Path("payload.lzh")), 0) << level;
    ExpectStreamsExportedWithoutMaps(scratch);
    for (const char* peer : {"7z x ../payload.lzh", "jlha x ../payload.lzh"}) {
      fs::remove_all(scratch / "out");
      ASSERT_EQ(testing::Run("mkdir " + Path("out") + " && cd " + Path("out") + " && " + peer), 0) << level << peer;
      ExpectSameFiles("out", files);
    }
  }
}

// Whatever the names' lengths, up to the 81 bytes a record holds, every entry pack writes is
// checked by CRC-32: by its tag, or by the integrity table.
TEST_F(PackCommandsTest, EveryEntryOfPacksOutputIsChecked) {
  std::vector<SampleFile> files;
  for (size_t length : {1, 68, 69, 70, 75, 80, 81})
    files.push_back({std::string(length, static_cast<char>('a' + length % 26)), {'x'}});
  WriteSamples("in", files);
  for (const char* level : {"--fast", "--best", ""}) {
    Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", level));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    Outcome list = Szybki("list " + Path("setup.exe"));
    EXPECT_NE(list.out.find("7 files, 7 of 7 checked by CRC-32"), std::string::npos) << level << ": " << list.out;
  }
}

TEST_F(PackCommandsTest, WrongUsageEndsWithTwo) {
  WriteSamples("in", {{"a", {'a'}}});
  for (const std::string& arguments :
       {Pack(Path("in"), "x.exe", "--fast --best"), Pack(Path("in") + " --from-lzh " + Path("stub.bin"), "x.exe"),
        std::string("-o ") + Path("x.exe"), Pack(Path("in"), "x.exe", "--threads 0"),
        Pack(Path("in"), "x.exe", "--threads many")}) {
    EXPECT_EQ(Szybki("pack " + arguments).exitCode, 2) << arguments;
  }
  EXPECT_FALSE(fs::exists(scratch / "x.exe"));
  // Not usage but a refusal: an installer inside the folder it packs would carry its last build.
  Outcome inside = Szybki("pack " + Pack(Path("in"), "in/sub/x.exe"));
  EXPECT_EQ(inside.exitCode, 1);
  EXPECT_NE(inside.err.find("inside the folder"), std::string::npos) << inside.err;
}

// The exit code follows the error's kind: 2 for wrong usage only. Unsupported, unsafe and damaged
// input fail with 1 (the runs above show it through the program: a stub that is no Windows
// program, an installer inside its folder, a -lh6- member).
TEST(ExitCode, FollowsTheErrorKind) {
  const std::pair<ErrorKind, int> cases[] = {
      {ErrorKind::Io, 1},          {ErrorKind::Damaged, 1},     {ErrorKind::Unsafe, 1},
      {ErrorKind::Unsupported, 1}, {ErrorKind::OutOfMemory, 1}, {ErrorKind::Usage, 2},
  };
  for (const auto& [kind, code] : cases) EXPECT_EQ(cli::ExitCodeFor(Error{kind, "x"}), code) << static_cast<int>(kind);
}

// Polish names through pack and extract on Linux: the files come back under the names they had
// (UTF-8), list and verify print them so, and --codepage is taken by every command.
TEST_F(PackCommandsTest, PolishNamesRoundTripThroughPackAndExtract) {
  const std::vector<SampleFile> files{{"zażółć.txt", {'z'}}, {"Dane/Łódź ósemka.bin", Bytes(3000, 'L')}};
  WriteSamples("in", files);
  ASSERT_EQ(Szybki("pack " + Pack(Path("in"), "setup.exe")).exitCode, 0);
  Outcome list = Szybki("list " + Path("setup.exe"));
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("  Dane\\Łódź ósemka.bin\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  zażółć.txt\n"), std::string::npos) << list.out;
  Outcome verify = Szybki("verify --codepage 1250 " + Path("setup.exe"));
  EXPECT_NE(verify.out.find("OK  zażółć.txt"), std::string::npos) << verify.out;
  Outcome extracted = Szybki("extract " + Path("setup.exe") + " " + Path("out"));
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(testing::Run("diff -r " + Path("in") + " " + Path("out")), 0);
  ExpectSameFiles("out", files);

  // Cyrillic in its code page, both ways: the installer records it, so every reader takes it
  // without being told; read in another code page the same bytes are other letters.
  WriteSamples("ru", {{"Привет.txt", {'p'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("ru"), "ru.exe", "--codepage 1251")).exitCode, 0);
  EXPECT_NE(Szybki("list --codepage 1251 " + Path("ru.exe")).out.find("  Привет.txt\n"), std::string::npos);
  EXPECT_NE(Szybki("list " + Path("ru.exe")).out.find("  Привет.txt\n"), std::string::npos);
  EXPECT_NE(Szybki("list --codepage 1250 " + Path("ru.exe")).out.find("  Ďđčâĺň.txt\n"), std::string::npos);
  ASSERT_EQ(Szybki("extract " + Path("ru.exe") + " " + Path("ru-out")).exitCode, 0);
  EXPECT_EQ(testing::Run("diff -r " + Path("ru") + " " + Path("ru-out")), 0);
  EXPECT_EQ(Szybki("to-lzh --codepage 1251 " + Path("ru.exe") + " " + Path("ru.lzh")).exitCode, 0);
  EXPECT_EQ(Szybki("list --codepage 437 " + Path("ru.exe")).exitCode, 2);
}

// --stub takes a 32-bit Windows program only; the message names the file and says what is wrong.
TEST_F(PackCommandsTest, RefusesAStubThatIsNotA32BitWindowsProgram) {
  WriteSamples("in", {{"a", {'a'}}});
  Bytes cutShort = FakeStub();
  PutLe32(cutShort.data() + 0x3C, 5000);
  struct Case {
    const char* what;
    Bytes stub;
    const char* message;
  };
  const Case cases[] = {
      {"text", Bytes{'r', 'o', 'o', 't', ':', 'x', ':', '0', ':', '0', ':', '\n'}, "does not start with \"MZ\""},
      {"MZ only", Bytes{'M', 'Z', 0, 0}, "does not start with \"MZ\""},
      {"PE header past the end", cutShort, "no \"PE\" header"},
      {"x64", FakeStub(0x8664), "another machine (0x8664)"},
      {"ARM", FakeStub(0x01C4), "another machine (0x01C4)"},
      {"a DLL", FakeStub(0x014C, 0x2102), "a DLL"},
  };
  for (const Case& c : cases) {
    testing::WriteWholeFile(scratch / "bad-stub.bin", c.stub);
    Outcome packed = Szybki("pack " + Path("in") + " -o " + Path("setup.exe") + " --stub " + Path("bad-stub.bin"));
    EXPECT_EQ(packed.exitCode, 1) << c.what;
    EXPECT_NE(packed.err.find(Path("bad-stub.bin") + ": "), std::string::npos) << c.what << ": " << packed.err;
    EXPECT_NE(packed.err.find(c.message), std::string::npos) << c.what << ": " << packed.err;
    EXPECT_FALSE(fs::exists(scratch / "setup.exe")) << c.what;
  }
}

// An installer with no files is refused; each empty folder dropped is named in a warning line.
TEST_F(PackCommandsTest, EmptyFoldersAreNamedAndAFolderWithoutFilesIsRefused) {
  fs::create_directories(scratch / "empty");
  Outcome none = Szybki("pack " + Pack(Path("empty"), "setup.exe"));
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no files to pack (the folder is empty)"), std::string::npos) << none.err;
  fs::create_directories(scratch / "hollow/a/b");
  Outcome hollow = Szybki("pack " + Pack(Path("hollow"), "setup.exe"));
  EXPECT_EQ(hollow.exitCode, 1);
  EXPECT_NE(hollow.err.find("only empty folders"), std::string::npos) << hollow.err;
  EXPECT_FALSE(fs::exists(scratch / "setup.exe"));

  WriteSamples("in", {{"Dane/plik.txt", {'x'}}});
  fs::create_directories(scratch / "in/Puste/Głębiej");
  fs::create_directories(scratch / "in/Dane/nic");
  Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", "--exe Dane/plik.txt"));
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.err,
            "szybki: warning: Dane\\nic: an empty folder, not carried (the installer has no folder entries; "
            "put a file in it to keep it)\n"
            "szybki: warning: Puste: an empty folder, not carried (the installer has no folder entries; "
            "put a file in it to keep it)\n"
            "szybki: warning: Puste\\Głębiej: an empty folder, not carried (the installer has no folder "
            "entries; put a file in it to keep it)\n");
  EXPECT_NE(packed.out.find("1 file,"), std::string::npos) << packed.out;
}

// Every file that cannot be packed is named in one run, before anything is compressed: names, a
// file over the 2 GiB an entry holds (sparse here), a link to a folder, a dangling link.
TEST_F(PackCommandsTest, EveryUnpackableFileIsNamedInOneRunBeforeAnyWork) {
  WriteSamples("in", {{"CON.txt", {'c'}}, {"dobry.txt", {'d'}}, {"Łódź.txt", {'l'}}});
  { std::ofstream big(scratch / "in/big.bin", std::ios::binary); }
  fs::resize_file(scratch / "in/big.bin", (uint64_t{1} << 31) + 1);
  fs::create_directory_symlink(scratch / "in", scratch / "in/loop");
  fs::create_symlink(scratch / "in/gone.txt", scratch / "in/dangling.txt");
  ASSERT_EQ(::mkfifo((scratch / "in/pipe").c_str(), 0644), 0);
  Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", "--codepage 1252"));
  EXPECT_EQ(packed.exitCode, 1);
  const char* const missingLetter =
      "szybki: Łódź.txt: the name has a character that code page 1252 does not have (\"Ł\"); "
      "code page 1250 has all of them: give --codepage 1250";
  for (const char* line :
       {"szybki: entry name \"CON.txt\" names a reserved device",
        "szybki: big.bin: has 2147483649 bytes, more than the 2 GiB", "szybki: dangling.txt: a symbolic link to \"",
        "which does not exist (a dangling link)", "szybki: loop: a symbolic link to a folder cannot be packed",
        missingLetter, "szybki: pipe: not a file or a folder (a device, pipe or socket), which cannot be packed",
        "szybki: 6 entries cannot be packed; nothing was written"}) {
    EXPECT_NE(packed.err.find(line), std::string::npos) << line << "\n" << packed.err;
  }
  EXPECT_EQ(packed.err.find("dobry"), std::string::npos) << packed.err;
  EXPECT_FALSE(fs::exists(scratch / "setup.exe"));
}

// What the format cannot carry is unsupported input, exit 1: wrong usage (2) is the command line's
// alone. A file over 2 GiB on its own (once hidden behind a refusal that came first), and the
// archive writer's and the uninstall list's limits as the CLI would end on them.
TEST_F(PackCommandsTest, WhatTheFormatCannotCarryEndsWithOneNotTwo) {
  fs::create_directories(scratch / "big");
  { std::ofstream big(scratch / "big/big.bin", std::ios::binary); }
  fs::resize_file(scratch / "big/big.bin", (uint64_t{1} << 31) + 1);
  Outcome packed = Szybki("pack " + Pack(Path("big"), "setup.exe"));
  EXPECT_EQ(packed.exitCode, 1) << packed.err;
  EXPECT_NE(packed.err.find("big.bin: has 2147483649 bytes"), std::string::npos) << packed.err;
  EXPECT_FALSE(fs::exists(scratch / "setup.exe"));

  MemoryStream out;
  ArchiveWriter writer(out);
  UninstallList tooLong;
  tooLong.files.push_back({std::string(MaxListText + 1, 'a'), 1, false, 0});
  const std::pair<const char*, Error> failures[] = {
      {"packed block too short", writer.WriteEntry("a.txt", std::vector<uint8_t>(3)).error()},
      {"uninstall list too long", EncodeUninstallList(tooLong).error()},
  };
  for (const auto& [title, error] : failures) EXPECT_EQ(cli::ExitCodeFor(error), 1) << title << ": " << error.message;
}

// True when any file below `folder` holds the byte `mark`.
bool AnyFileHolds(const fs::path& folder, uint8_t mark) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const Bytes bytes = testing::ReadWholeFile(entry.path());
    if (std::find(bytes.begin(), bytes.end(), mark) != bytes.end()) return true;
  }
  return false;
}

// A sub-folder exchanged again and again, while pack walks and reads it, with a link to a folder
// outside that holds files of the same names (renameat2's RENAME_EXCHANGE, as an attacker with
// write access to the source would). A run may fail, naming the folder; none may pack a file from
// outside. Bounded in time: a few seconds of runs at most.
TEST_F(PackCommandsTest, ASubFolderExchangedWithALinkNeverPacksOutsideFiles) {
  std::vector<SampleFile> inside, outside;
  for (int i = 0; i < 200; ++i) {
    inside.push_back({"sub/f" + std::to_string(i), Bytes(200, 'i')});
    outside.push_back({"f" + std::to_string(i), Bytes(200, 'o')});
  }
  inside.push_back({"top.txt", Bytes(10, 'i')});
  WriteSamples("in", inside);
  WriteSamples("outside", outside);
  fs::create_directories(scratch / "swap");
  fs::create_directory_symlink(scratch / "outside", scratch / "swap/sub");
  const std::string sub = Path("in/sub"), link = Path("swap/sub");
  std::atomic<bool> stop{false};
  std::thread exchanger([&] {
    for (int n = 0; !stop; ++n) {
      ASSERT_EQ(::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
      std::this_thread::sleep_for(std::chrono::microseconds(100 * (n % 20)));  // now often, now seldom
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int runs = 0, packedRuns = 0;
  while (std::chrono::steady_clock::now() < deadline && runs < 80) {
    ++runs;
    fs::remove(scratch / "setup.exe");
    Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", "--fast --threads 2"));
    ASSERT_TRUE(packed.exitCode == 0 || packed.exitCode == 1) << packed.err;
    if (packed.exitCode != 0) continue;
    ++packedRuns;
    const std::string out = "out" + std::to_string(runs);
    Outcome extracted = Szybki("extract " + Path("setup.exe") + " " + Path(out));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_FALSE(AnyFileHolds(scratch / out, 'o')) << "run " << runs << " packed a file from outside";
    fs::remove_all(scratch / out);
  }
  stop = true;
  exchanger.join();
  EXPECT_GT(runs, 1);
  std::cout << runs << " runs, " << packedRuns << " packed\n";
}

// A Unix socket bound at `path` (left there when the descriptor closes).
void BindSocketAt(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// An output name that holds anything but a file is wrong usage before any work, and what is there
// stays: a link is neither replaced nor written through (as root, -o /dev/stdout once replaced
// /dev/stdout), a device, FIFO or socket is not replaced.
TEST_F(PackCommandsTest, AnOutputThatIsNoFileIsWrongUsageAndStaysAsItWas) {
  WriteSamples("in", {{"a", {'a'}}});
  testing::WriteWholeFile(scratch / "outside.exe", {'o'});
  fs::create_symlink(scratch / "outside.exe", scratch / "to-file.exe");
  fs::create_symlink("/dev/null", scratch / "to-device.exe");
  fs::create_symlink(scratch / "gone.exe", scratch / "dangling.exe");
  ASSERT_EQ(::mkfifo((scratch / "fifo.exe").c_str(), 0644), 0);
  BindSocketAt(scratch / "socket.exe");
  // A device of our own where we may make one (root), else the system's: the check comes first.
  const std::string device =
      ::mknod((scratch / "null.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? Path("null.exe") : "/dev/null";
  const struct {
    std::string out;
    const char* said;
  } cases[] = {
      {Path("to-file.exe"), "is a symbolic link"},  {Path("to-device.exe"), "is a symbolic link"},
      {Path("dangling.exe"), "is a symbolic link"}, {Path("fifo.exe"), "is not a file"},
      {Path("socket.exe"), "is not a file"},        {device, "is not a file"},
  };
  for (const auto& c : cases) {
    struct stat before {};
    ASSERT_EQ(::lstat(c.out.c_str(), &before), 0) << c.out;
    for (const std::string& command : {"pack " + Path("in") + " -o " + c.out + " --stub " + Path("stub.bin"),
                                       "to-lzh " + Path("stub.bin") + " " + c.out}) {
      Outcome run = Szybki(command);
      EXPECT_EQ(run.exitCode, 2) << command << "\n" << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << command << "\n" << run.err;
      struct stat after {};
      ASSERT_EQ(::lstat(c.out.c_str(), &after), 0) << command;
      EXPECT_EQ(after.st_ino, before.st_ino) << command;
      EXPECT_EQ(after.st_mode, before.st_mode) << command;
    }
  }
  EXPECT_EQ(testing::ReadWholeFile(scratch / "outside.exe"), Bytes{'o'});
}

// The output's name and folder are checked first: usage errors for no name and for a folder, the
// folder named (not the temporary file) when it is missing or cannot be written.
TEST_F(PackCommandsTest, TheOutputIsCheckedBeforeAnyWork) {
  WriteSamples("in", {{"a", {'a'}}});
  fs::create_directories(scratch / "folder");
  Outcome empty = Szybki("pack " + Path("in") + " -o '' --stub " + Path("stub.bin"));
  EXPECT_EQ(empty.exitCode, 2) << empty.err;
  EXPECT_NE(empty.err.find("name is empty"), std::string::npos) << empty.err;
  Outcome folder = Szybki("pack " + Pack(Path("in"), "folder"));
  EXPECT_EQ(folder.exitCode, 2) << folder.err;
  EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
  EXPECT_EQ(Szybki("to-lzh " + Path("stub.bin") + " " + Path("folder")).exitCode, 2);

  Outcome missing = Szybki("pack " + Pack(Path("in"), "nowhere/setup.exe"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "szybki: " + Path("nowhere") + ": the folder to write setup.exe in does not exist\n");

  // Read-only for whoever runs szybki: as root, that is another user.
  fs::create_directories(scratch / "ro");
  fs::permissions(scratch / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(scratch.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  Outcome readOnly =
      testing::RunCapturing(asUser + SZYBKI_CLI + " pack " + Pack(Path("in"), "ro/setup.exe"), scratch.path());
  EXPECT_EQ(readOnly.exitCode, 1);
  EXPECT_EQ(readOnly.err, "szybki: " + Path("ro") + ": cannot write setup.exe in this folder: Permission denied\n");
  EXPECT_TRUE(fs::is_empty(scratch / "ro"));
}

TEST_F(PackCommandsTest, ToLzhPrintsASummaryLine) {
  WriteSamples("in", {{"a.txt", Bytes(2000, 'a')}, {"b/c.txt", {'c'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("in"), "setup.exe")).exitCode, 0);
  Outcome exported = Szybki("to-lzh " + Path("setup.exe") + " " + Path("p.lzh"));
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_TRUE(exported.out.starts_with(Path("p.lzh") + ": 2 files from " + Path("setup.exe") + ", 0.0 MiB unpacked, "))
      << exported.out;
}

}  // namespace
}  // namespace szybki

// The packager's settings.
namespace szybki {
namespace {

std::optional<InstallerSettings> SettingsOf(const Bytes& installer) {
  MemoryInputFile file(installer);
  InstallerSettings settings;
  if (ReadSettingsRecord(file, settings) != SettingsRecordState::Valid) return std::nullopt;
  return settings;
}

// Every refusal of the packager's settings, through the program: its exit code and message, and
// nothing written. The exe is checked against the packed files once the folder is read, before
// anything is compressed.
TEST_F(PackCommandsTest, RefusesSettingsTheInstallerCannotUseNamingTheOption) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}, {"Bin/Gra.exe", {'g'}}});
  struct Case {
    const char* options;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"--links foo", 2, "--links: \"foo\" is not one of pif, lnk"},
      {"--links", 2, "--links"},
      {"--title", 2, "--title: 1 required TEXT missing"},
      {"--title ''", 2, "szybki: --title is empty; give a text"},
      {"--exe ''", 2, "szybki: --exe is empty"},
      {"--folder ''", 2, "szybki: --folder is empty"},
      // Once taken and dropped from the registration without a word.
      {"--uninstaller --publisher ''", 2, "szybki: --publisher is empty; give a text, or leave the option out"},
      {"--uninstaller --version ''", 2, "szybki: --version is empty"},
      {"--exe Gra.exe", 1, "szybki: --exe \"Gra.exe\": no packed file has this name"},
      {"--exe bin/gra.exe/x", 1, "--exe \"bin/gra.exe/x\": no packed file"},
      {"--exe '..\\Gra.exe'", 1, "szybki: --exe \"..\\Gra.exe\": not a name a packed file can have"},
      {"--title 'Gra: Edycja'", 1,
       "szybki: --title \"Gra: Edycja\": the title is the links' file name, and \"Gra: Edycja.pif\" has a drive or a "
       "colon"},
      {"--title 'Gra?' --links lnk", 1, "\"Gra?.lnk\" has a character Windows forbids"},
      {"--title 'Gry/Gra'", 1, "would put the links in a folder"},
      {"--title NUL", 1, "reserved device"},
      {"--folder 'Gry\\Gra'", 1,
       "szybki: --folder \"Gry\\Gra\": not one safe folder name: it has a \"\\\" or \"/\"; it must be one folder name"},
      {"--folder 'Gra.'", 1, "ending in a dot or a space"},
      {"--folder COM1", 1, "reserved device"},
      {"--title 'Łódź' --codepage 1252", 1,
       "szybki: --title \"Łódź\": not every character of it is in code page 1252, the installer's (--codepage); "
       "code page 1250 has them all (--codepage 1250)"},
      {"--folder 'Привет'", 1, "code page 1251 has them all"},
      {"--publisher '日本'", 1, "no code page the installer supports has them all"},
      {"--title 'Gęśla Jaźń Gęśla Jaźń Gęśla Jaźń Gęśla Jaźń Gęśla'", 1,
       "szybki: --title \"Gęśla Jaźń Gęśla Jaźń Gęśla Jaźń Gęśla Jaźń Gęśla\": 49 bytes in code page 1250; at "
       "most 48 fit in the installer"},
      {"--version 0123456789012345678901234567890123", 1, "at most 32 fit"},
  };
  for (const Case& c : cases) {
    Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", c.options));
    EXPECT_EQ(packed.exitCode, c.exitCode) << c.options << "\n" << packed.err;
    EXPECT_NE(packed.err.find(c.says), std::string::npos) << c.options << "\n" << packed.err;
    EXPECT_FALSE(fs::exists(scratch / "setup.exe")) << c.options;
  }
}

// A stub that fits before the payload but not before the settings: refused only with settings.
TEST_F(PackCommandsTest, AStubThatLeavesNoRoomForTheSettingsIsRefusedOnlyWithThem) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}});
  Bytes stub = FakeStub();
  stub.resize(PayloadOffset - 100, 'S');
  testing::WriteWholeFile(scratch / "big-stub.bin", stub);
  const std::string withBigStub = " --stub " + Path("big-stub.bin");
  EXPECT_EQ(Szybki("pack " + Path("in") + " -o " + Path("plain.exe") + withBigStub).exitCode, 0);
  Outcome branded = Szybki("pack " + Path("in") + " -o " + Path("branded.exe") + withBigStub + " --title Gra");
  EXPECT_EQ(branded.exitCode, 1);
  EXPECT_NE(branded.err.find("big-stub.bin: the stub has 151861 bytes; at most 151449 fit before the payload and the "
                             "installer's settings"),
            std::string::npos)
      << branded.err;
  EXPECT_FALSE(fs::exists(scratch / "branded.exe"));
}

// Without settings of its own an installer is what it has always been: zeros from the stub to the
// payload, the same bytes whatever the code page or an option given at its default value.
TEST_F(PackCommandsTest, WithoutSettingsOfItsOwnTheInstallerCarriesNoRecord) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}, {"CZYTAJ.TXT", {'c'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("in"), "plain.exe")).exitCode, 0);
  ASSERT_EQ(Szybki("pack " +
                   Pack(Path("in"), "defaults.exe", "--title Vantorel --exe KESTRIX.EXE --folder KESTRIX --links pif"))
                .exitCode,
            0);
  ASSERT_EQ(Szybki("pack " + Pack(Path("in"), "western.exe", "--codepage 1252")).exitCode, 0);
  const Bytes plain = testing::ReadWholeFile(scratch / "plain.exe");
  EXPECT_EQ(Bytes(plain.begin() + 1000, plain.begin() + PayloadOffset), Bytes(PayloadOffset - 1000, 0));
  EXPECT_TRUE(testing::ReadWholeFile(scratch / "defaults.exe") == plain);
  EXPECT_TRUE(testing::ReadWholeFile(scratch / "western.exe") == plain);
  EXPECT_FALSE(SettingsOf(plain).has_value());
  Outcome list = Szybki("list " + Path("plain.exe"));
  EXPECT_EQ(list.out.rfind("      packed     unpacked", 0), 0u) << list.out;
}

// The settings as the installer carries them: texts in its code page, the exe spelt as the packed
// file is, and list shows them before the entries.
TEST_F(PackCommandsTest, SettingsAreWrittenInTheCodePageAndListed) {
  WriteSamples("in", {{"Bin/Gra.exe", {'g'}}, {"CZYTAJ.TXT", {'c'}}});
  Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe",
                                         "--title 'Gęśla Jaźń' --exe bin/gra.EXE --folder 'Gęśla' --links lnk "
                                         "--uninstaller --version 2.1 --publisher 'Łukasz & Syn'"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  InstallerSettings expected;
  expected.title = "G\xEA\x9Cla Ja\x9F\xF1";
  expected.exe = "Bin\\Gra.exe";
  expected.folder = "G\xEA\x9Cla";
  expected.links = LinkExtension::Lnk;
  expected.uninstaller = true;
  expected.version = "2.1";
  expected.publisher = "\xA3ukasz & Syn";
  EXPECT_EQ(SettingsOf(testing::ReadWholeFile(scratch / "setup.exe")), std::optional<InstallerSettings>(expected));
  Outcome list = Szybki("list " + Path("setup.exe"));
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out.substr(0, list.out.find("      packed")),
            "title:       Gęśla Jaźń\n"
            "exe:         Bin\\Gra.exe\n"
            "folder:      Gęśla\n"
            "links:       .lnk\n"
            "uninstaller: yes, version 2.1, publisher Łukasz & Syn\n"
            "code page:   1250\n"
            "\n");
  EXPECT_EQ(Szybki("verify " + Path("setup.exe")).exitCode, 0);

  // In another code page, the record says so and list shows the texts in it.
  WriteSamples("ru", {{"Игра.exe", {'i'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("ru"), "ru.exe", "--codepage 1251 --title 'Игра' --exe 'ИГРА.EXE'")).exitCode,
            0);
  const std::optional<InstallerSettings> russian = SettingsOf(testing::ReadWholeFile(scratch / "ru.exe"));
  ASSERT_TRUE(russian.has_value());
  EXPECT_EQ(russian->codePage, 1251);
  EXPECT_EQ(russian->exe, "\xC8\xE3\xF0\xE0.exe");
  // Read in the settings' code page when none is given, names too; --codepage still decides.
  Outcome listed = Szybki("list " + Path("ru.exe"));
  EXPECT_NE(listed.out.find("title:       Игра\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("  Игра.exe\n"), std::string::npos) << listed.out;
  EXPECT_NE(Szybki("verify " + Path("ru.exe")).out.find("OK  Игра.exe"), std::string::npos);
  ASSERT_EQ(Szybki("extract " + Path("ru.exe") + " " + Path("ru-out")).exitCode, 0);
  EXPECT_TRUE(fs::exists(scratch / "ru-out/Игра.exe"));
  EXPECT_NE(Szybki("list --codepage 1250 " + Path("ru.exe")).out.find("  Čăđŕ.exe\n"), std::string::npos);
}

// A name beyond ASCII is stored in the installer's code page, which the installer then records
// (a settings record with the code page alone): the installer converts every name from it, on a
// machine of any code page, and list, verify and extract take it. list shows the code page it
// used, and its help no default that the record overrides.
TEST_F(PackCommandsTest, NamesBeyondAsciiCarryTheirCodePage) {
  WriteSamples("pl", {{"dane/zażółć.txt", {'z'}}});
  WriteSamples("west", {{"Café.txt", {'c'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("pl"), "pl.exe")).exitCode, 0);
  ASSERT_EQ(Szybki("pack " + Pack(Path("west"), "west.exe", "--codepage 1252")).exitCode, 0);
  const struct {
    const char* installer;
    uint16_t codePage;
    const char* stored;  // the name's bytes in that code page
    const char* listed;
  } cases[] = {{"pl.exe", 1250, "dane\\za\xBF\xF3\xB3\xE6.txt", "dane\\zażółć.txt"},
               {"west.exe", 1252, "Caf\xE9.txt", "Café.txt"}};
  for (const auto& c : cases) {
    const Bytes installer = testing::ReadWholeFile(scratch / c.installer);
    InstallerSettings onlyTheCodePage;
    onlyTheCodePage.codePage = c.codePage;
    EXPECT_EQ(SettingsOf(installer), std::optional<InstallerSettings>(onlyTheCodePage)) << c.installer;
    MemoryInputFile file(installer);
    Result<std::optional<ArchiveIndex>> index = ReadArchiveIndex(file, PayloadOffset, "");
    ASSERT_TRUE(index && *index) << c.installer;
    EXPECT_EQ((**index).entries.at(0).name, c.stored) << c.installer;
    Outcome list = Szybki("list " + Path(c.installer));
    EXPECT_NE(list.out.find("code page:   " + std::to_string(c.codePage) + "\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("  " + std::string(c.listed) + "\n"), std::string::npos) << list.out;
  }
  Outcome other = Szybki("list --codepage 1250 " + Path("west.exe"));
  EXPECT_NE(other.out.find("code page:   1250 (--codepage; the installer's own is 1252)\n"), std::string::npos)
      << other.out;
  EXPECT_NE(other.out.find("  Caf\xC3\xA9.txt\n"), std::string::npos) << other.out;  // 0xE9 is é in 1250 too
  for (const char* command : {"list", "verify", "extract"}) {
    Outcome help = Szybki(std::string(command) + " --help");
    EXPECT_EQ(help.out.find("=1250"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("settings record names"), std::string::npos) << help.out;
  }
}

// One flipped byte anywhere in the settings record, the magic too, is damage: list, verify and
// extract exit 1 naming the record and extract writes nothing, whatever --codepage says. (It once
// passed as "no record": a Cyrillic exe name read as Central European, the uninstaller dropped.)
TEST_F(PackCommandsTest, AFlippedByteInTheSettingsRecordIsDamageNeverTheDefaults) {
  WriteSamples("ru", {{"Привет.txt", {'p'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("ru"), "ru.exe", "--codepage 1251 --exe Привет.txt --uninstaller")).exitCode, 0);
  const Bytes good = testing::ReadWholeFile(scratch / "ru.exe");
  for (const int at : {3, 10, 13, SettingsTextsOffset + 2, SettingsCrcOffset + 1}) {
    Bytes flipped = good;
    flipped[static_cast<size_t>(SettingsRecordOffset + at)] ^= 0x04;
    testing::WriteWholeFile(scratch / "bad.exe", flipped);
    for (const std::string& command :
         {"list " + Path("bad.exe"), "verify " + Path("bad.exe"), "verify --codepage 1251 " + Path("bad.exe"),
          "extract " + Path("bad.exe") + " " + Path("bad-out")}) {
      Outcome run = Szybki(command);
      EXPECT_EQ(run.exitCode, 1) << at << ": " << command;
      EXPECT_NE(run.err.find("the settings record is damaged"), std::string::npos) << at << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(scratch / "bad-out")) << at;
  }
  // No record at all is still the defaults.
  WriteSamples("plain", {{"a.txt", {'a'}}});
  ASSERT_EQ(Szybki("pack " + Pack(Path("plain"), "plain.exe")).exitCode, 0);
  EXPECT_EQ(Szybki("verify " + Path("plain.exe")).exitCode, 0);
}

// Links to an exe that is not packed, and an uninstaller image without --uninstaller, are taken,
// with a warning each. The version and publisher name the installer's version resource even
// without the uninstaller, so they are not warned of.
TEST_F(PackCommandsTest, SettingsThatDoNothingAreWarnedOf) {
  WriteSamples("in", {{"Gra.exe", {'g'}}});
  ASSERT_EQ(Szybki("pack --export-uninstaller " + Path("Odinstaluj.exe")).exitCode, 0);
  Outcome packed = Szybki(
      "pack " + Packed(Path("in"), "setup.exe",
                       "--title Gra --version 1.0 --publisher Ja --uninstaller-image " + Path("Odinstaluj.exe")));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  for (const char* line : {"szybki: warning: --uninstaller-image is used only with --uninstaller",
                           "szybki: warning: the links start KESTRIX.EXE, which is not among the packed files; name "
                           "the program with --exe"}) {
    EXPECT_NE(packed.err.find(line), std::string::npos) << line << "\n" << packed.err;
  }
  EXPECT_EQ(packed.err.find("--version"), std::string::npos) << packed.err;
  EXPECT_EQ(Szybki("pack " + Packed(Path("in"), "quiet.exe", "--title Gra --version 1.0 --quiet")).err, "");
}

// --from-lzh takes the settings too; its members' names are matched as the folder's are.
TEST_F(PackCommandsTest, FromLzhTakesTheSettings) {
  WriteSamples("in", {{"GRA.EXE", Bytes(500, 'g')}, {"one", {'1'}}});
  ASSERT_EQ(testing::Run("cd " + Path("in") + " && jlha ao5 ../j.lzh GRA.EXE one"), 0);
  Outcome refused = Szybki("pack " + Pack("--from-lzh " + Path("j.lzh"), "setup.exe", "--exe two"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--exe \"two\": no packed file"), std::string::npos) << refused.err;
  ASSERT_EQ(Szybki("pack " + Pack("--from-lzh " + Path("j.lzh"), "setup.exe", "--exe gra.exe --title Gra")).exitCode,
            0);
  const std::optional<InstallerSettings> settings = SettingsOf(testing::ReadWholeFile(scratch / "setup.exe"));
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->exe, "GRA.EXE");
  EXPECT_EQ(settings->title, "Gra");
}

// --sign runs its command without a shell, {file} replaced by one argument: first on the
// uninstaller the installer carries (a copy under a temporary name beside the output), then on the
// finished installer before it takes its name. A command that fails is named with its exit code and
// leaves nothing; a malformed one is wrong usage.
TEST_F(PackCommandsTest, SignRunsItsCommandOnTheUninstallerThenTheInstaller) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}});
  // The signer: a script (in a folder with a space, given quoted) that notes the file it was given.
  const std::string log = Path("signed.log");
  testing::WriteWholeFile(scratch / "my tools/note.sh", {});
  {
    std::ofstream script(Path("my tools/note.sh"));
    script << "#!/bin/sh\necho \"$1\" >>'" << log << "'\n";
  }
  fs::permissions(scratch / "my tools/note.sh", fs::perms::owner_all);
  const std::string signer = "--sign \"'" + Path("my tools/note.sh") + "' {file}\"";
  Outcome packed = Szybki("pack " + Packed(Path("in"), "setup.exe", "--uninstaller " + signer));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  std::ifstream lines(log);
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_FALSE(std::getline(lines, more));
  EXPECT_NE(first.find("Odinstaluj.exe."), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with(".szybki-part")) << first;
  EXPECT_NE(second.find("setup.exe."), std::string::npos) << second;
  EXPECT_TRUE(second.ends_with(".szybki-part")) << second;
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(Szybki("verify " + Path("setup.exe")).exitCode, 0);

  // Without --uninstaller only the installer is signed.
  fs::remove(log);
  ASSERT_EQ(Szybki("pack " + Packed(Path("in"), "plain.exe", signer)).exitCode, 0);
  std::ifstream once(log);
  std::string line;
  EXPECT_TRUE(std::getline(once, line) && line.find("plain.exe.") != std::string::npos) << line;
  EXPECT_FALSE(std::getline(once, line));

  Outcome failed = Szybki("pack " + Packed(Path("in"), "failed.exe", "--sign 'sh -c \"exit 3\" {file}'"));
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("the signing command sh failed on "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("with exit code 3"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(scratch / "failed.exe"));
  Outcome missing = Szybki("pack " + Packed(Path("in"), "failed.exe", "--sign 'no-such-signer {file}'"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no-such-signer failed on"), std::string::npos) << missing.err;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path()))
    EXPECT_FALSE(entry.path().string().ends_with(".szybki-part")) << entry.path();

  struct Usage {
    const char* command;
    const char* says;
  };
  for (const Usage& wrong :
       {Usage{"sign-it", "has no {file}"}, Usage{"\"sign {file}", "is not closed"}, Usage{"  ", "is empty"}}) {
    Outcome usage = Szybki("pack " + Packed(Path("in"), "usage.exe", std::string("--sign '") + wrong.command + "'"));
    EXPECT_EQ(usage.exitCode, 2) << wrong.command;
    EXPECT_NE(usage.err.find(wrong.says), std::string::npos) << usage.err;
  }
}

// The two-step flow: the exported uninstaller is the one an installer carries; one changed, or a
// file that is not ours, is refused saying why.
TEST_F(PackCommandsTest, AnExportedUninstallerIsTakenBackAndOthersAreRefused) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}});
  Outcome exported = Szybki("pack --export-uninstaller " + Path("Odinstaluj.exe"));
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const Bytes uninstaller = testing::ReadWholeFile(scratch / "Odinstaluj.exe");
  ASSERT_GT(uninstaller.size(), 1024u);
  ASSERT_EQ(Szybki("pack " + Packed(Path("in"), "built.exe", "--uninstaller")).exitCode, 0);
  ASSERT_EQ(
      Szybki("pack " + Packed(Path("in"), "taken.exe", "--uninstaller --uninstaller-image " + Path("Odinstaluj.exe")))
          .exitCode,
      0);
  const Bytes built = testing::ReadWholeFile(scratch / "built.exe");
  EXPECT_TRUE(testing::ReadWholeFile(scratch / "taken.exe") == built);
  EXPECT_TRUE(Bytes(built.end() - static_cast<ptrdiff_t>(uninstaller.size()), built.end()) == uninstaller);

  ASSERT_EQ(Szybki("pack " + Packed(Path("in"), "plain.exe")).exitCode, 0);
  Bytes changed = uninstaller;
  changed[1024] ^= 1;
  testing::WriteWholeFile(scratch / "changed.exe", changed);
  struct Refusal {
    std::string file;
    const char* says;
  };
  for (const Refusal& refusal : {Refusal{Path("changed.exe"), "not the one of these settings"},
                                 Refusal{Path("stub.bin"), "not a Windows program"},
                                 Refusal{Path("plain.exe"), "not a Szybki Instalator uninstaller"}}) {
    Outcome refused =
        Szybki("pack " + Packed(Path("in"), "refused.exe", "--uninstaller --uninstaller-image " + refusal.file));
    EXPECT_EQ(refused.exitCode, 1) << refusal.file;
    EXPECT_NE(refused.err.find(refusal.says), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(scratch / "refused.exe"));
}

// `named` holds the resources of `plain`, in the same order, with only the version resource's
// data replaced by `version`.
void ExpectOnlyTheVersionResourceChanged(const Bytes& plain, const Bytes& named, const Bytes& version) {
  Result<std::vector<PeResource>> before = ReadPeResources(plain);
  Result<std::vector<PeResource>> after = ReadPeResources(named);
  ASSERT_TRUE(before && after);
  ASSERT_EQ(before->size(), after->size());
  for (size_t i = 0; i < before->size(); ++i) {
    const PeResource& was = (*before)[i];
    const PeResource& now = (*after)[i];
    EXPECT_EQ(std::tie(was.type, was.id, was.language), std::tie(now.type, now.id, now.language));
    if (was.type == ResourceTypeVersion)
      EXPECT_TRUE(now.data == version);
    else
      EXPECT_TRUE(now.data == was.data) << was.type << " " << was.id;
  }
}

// The program's texts go into the built-in stub's version resource, every other resource as it
// was; the installer still reads and its header is clean. A stub of the packager's own is kept.
TEST_F(PackCommandsTest, TheProgramsTextsNameTheInstallersVersionResource) {
  WriteSamples("in", {{"Gra.exe", {'g'}}});
  ASSERT_EQ(Szybki("pack " + Packed(Path("in"), "plain.exe")).exitCode, 0);
  Outcome named =
      Szybki("pack " + Packed(Path("in"), "named.exe",
                              "--title 'Gra Łódź' --exe Gra.exe --version 1.2 --publisher Ja --copyright '© Ja'"));
  ASSERT_EQ(named.exitCode, 0) << named.err;
  const Bytes plain = testing::ReadWholeFile(scratch / "plain.exe");
  const Bytes installer = testing::ReadWholeFile(scratch / "named.exe");
  ExpectOnlyTheVersionResourceChanged(plain, installer, VersionResource({"Gra Łódź", "1.2", "Ja", "© Ja"}));
  MemoryInputFile file(installer);
  EXPECT_TRUE(CheckPeFile(file, "named.exe"));
  EXPECT_EQ(Szybki("verify " + Path("named.exe")).exitCode, 0);
  ASSERT_EQ(Szybki("pack " + Pack(Path("in"), "own.exe", "--title Gra --exe Gra.exe")).exitCode, 0);
  const Bytes own = testing::ReadWholeFile(scratch / "own.exe");
  EXPECT_TRUE(Bytes(own.begin(), own.begin() + 1000) == FakeStub());
  for (const std::string& copyright : {std::string(257, 'c'), std::string("a\tb")}) {
    Outcome refused = Szybki("pack " + Packed(Path("in"), "refused.exe", "--copyright '" + copyright + "'"));
    EXPECT_EQ(refused.exitCode, 2) << copyright;
    EXPECT_NE(refused.err.find("--copyright"), std::string::npos) << refused.err;
  }
}

TEST_F(PackCommandsTest, TheProgramsTextsNameTheUninstallerItCarries) {
  WriteSamples("in", {{"Gra.exe", {'g'}}});
  const std::string texts = "--title 'Gra Łódź' --version 1.2 --publisher Ja --copyright '© Ja'";
  ASSERT_EQ(Szybki("pack --export-uninstaller " + Path("plain-odin.exe")).exitCode, 0);
  Outcome exported = Szybki("pack --export-uninstaller " + Path("Odinstaluj.exe") + " " + texts);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const Bytes plain = testing::ReadWholeFile(scratch / "plain-odin.exe");
  const Bytes named = testing::ReadWholeFile(scratch / "Odinstaluj.exe");
  ExpectOnlyTheVersionResourceChanged(plain, named,
                                      VersionResource({"Gra Łódź", "1.2", "Ja", "© Ja"}, ProgramRole::Uninstaller));
  MemoryInputFile file(named);
  EXPECT_TRUE(CheckPeFile(file, "Odinstaluj.exe"));

  // The installer of these texts carries that uninstaller, and takes it back as its image; the
  // installer of other texts refuses it as not its own, and a plain one as well.
  Outcome packed = Szybki("pack " + Packed(Path("in"), "setup.exe", "--uninstaller --exe Gra.exe " + texts));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const Bytes setup = testing::ReadWholeFile(scratch / "setup.exe");
  ASSERT_GT(setup.size(), named.size());
  EXPECT_TRUE(Bytes(setup.end() - static_cast<ptrdiff_t>(named.size()), setup.end()) == named);
  Outcome taken = Szybki(
      "pack " + Packed(Path("in"), "again.exe",
                       "--uninstaller --exe Gra.exe " + texts + " --uninstaller-image " + Path("Odinstaluj.exe")));
  EXPECT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_TRUE(testing::ReadWholeFile(scratch / "again.exe") == setup);
  for (const std::string& other : {std::string(), std::string("--title 'Gra Łódź' --version 1.3")}) {
    Outcome refused =
        Szybki("pack " + Packed(Path("in"), "other.exe",
                                "--uninstaller " + other + " --uninstaller-image " + Path("Odinstaluj.exe")));
    EXPECT_EQ(refused.exitCode, 1) << other;
    EXPECT_NE(refused.err.find("not the one of these settings"), std::string::npos) << refused.err;
  }
  Outcome badCopyright =
      Szybki("pack --export-uninstaller " + Path("bad.exe") + " --copyright '" + std::string(257, 'c') + "'");
  EXPECT_EQ(badCopyright.exitCode, 2);
  EXPECT_FALSE(fs::exists(scratch / "bad.exe"));
}

// An .ico of images of these sizes (0 for 256), each `bytes` long and filled with its size.
Bytes IconFile(const std::vector<std::pair<int, size_t>>& images) {
  Bytes icon(6 + 16 * images.size());
  PutLe16(icon.data() + 2, 1);
  PutLe16(icon.data() + 4, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    uint8_t* e = icon.data() + 6 + 16 * i;
    e[0] = e[1] = static_cast<uint8_t>(images[i].first);
    PutLe16(e + 4, 1);
    PutLe16(e + 6, 32);
    PutLe32(e + 8, static_cast<uint32_t>(images[i].second));
    PutLe32(e + 12, static_cast<uint32_t>(icon.size()));
    icon.insert(icon.end(), images[i].second, static_cast<uint8_t>(images[i].first));
  }
  return icon;
}

// The images of the program's group icon 1, in the group's order.
std::vector<Bytes> IconImages(const Bytes& program) {
  Result<std::vector<PeResource>> resources = ReadPeResources(program);
  std::vector<Bytes> images;
  if (!resources) return images;
  for (const PeResource& group : *resources) {
    if (group.type != 14 || group.id != 1) continue;
    for (size_t i = 0; i < GetLe16(group.data.data() + 4); ++i) {
      const uint16_t id = GetLe16(group.data.data() + 6 + 14 * i + 12);
      for (const PeResource& image : *resources)
        if (image.type == 3 && image.id == id) images.push_back(image.data);
    }
  }
  return images;
}

// --icon puts the program's icon on the installer and on the uninstaller it carries: the small
// sizes first, a large image only while it fits before the payload; one that cannot fit at all, or
// a file that is no icon, is refused.
TEST_F(PackCommandsTest, TheProgramsIconGoesOnTheInstallerAndTheUninstaller) {
  WriteSamples("in", {{"KESTRIX.EXE", {'k'}}});
  testing::WriteWholeFile(scratch / "gra.ico", IconFile({{0, 60000}, {48, 900}, {32, 600}, {16, 300}, {24, 400}}));
  Outcome packed = Szybki("pack " + Packed(Path("in"), "setup.exe", "--uninstaller --icon " + Path("gra.ico")));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const Bytes setup = testing::ReadWholeFile(scratch / "setup.exe");
  const std::vector<Bytes> expected = {Bytes(300, 16), Bytes(600, 32), Bytes(900, 48), Bytes(400, 24)};
  EXPECT_TRUE(IconImages(setup) == expected) << IconImages(setup).size();
  MemoryInputFile file(setup);
  EXPECT_TRUE(CheckPeFile(file, "setup.exe"));
  ASSERT_EQ(Szybki("pack --export-uninstaller " + Path("Odinstaluj.exe") + " --icon " + Path("gra.ico")).exitCode, 0);
  const Bytes uninstaller = testing::ReadWholeFile(scratch / "Odinstaluj.exe");
  EXPECT_EQ(IconImages(uninstaller).size(), 5u);  // an uninstaller has room for all
  EXPECT_TRUE(Bytes(setup.end() - static_cast<ptrdiff_t>(uninstaller.size()), setup.end()) == uninstaller);
  // The uninstaller exported with the icon is not the one of settings without it.
  Outcome other =
      Szybki("pack " + Packed(Path("in"), "other.exe", "--uninstaller --uninstaller-image " + Path("Odinstaluj.exe")));
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_NE(other.err.find("not the one of these settings"), std::string::npos) << other.err;

  testing::WriteWholeFile(scratch / "huge.ico", IconFile({{16, 200000}}));
  testing::WriteWholeFile(scratch / "text.ico", Bytes(100, 'x'));
  for (const auto& [icon, says] : {std::pair<std::string, std::string>{"huge.ico", "not even its smallest image fits"},
                                   {"text.ico", "not an icon file"}}) {
    Outcome refused = Szybki("pack " + Packed(Path("in"), "refused.exe", "--icon " + Path(icon)));
    EXPECT_EQ(refused.exitCode, 1) << icon;
    EXPECT_NE(refused.err.find(says), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(scratch / "refused.exe"));
}

}  // namespace
}  // namespace szybki
