// `szybki pack` and `szybki to-lzh` as a packager runs them: the built program on real folders
// and on jlha's archives, its installers checked by `szybki verify`/`extract` and by the peers
// lhasa and 7-Zip, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "format/payload_format.h"
#include "pack/lha_reader.h"
#include "platform/memory_input_file.h"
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

class PackCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteWholeFile(scratch / "stub.bin", Bytes(1000, 'S')); }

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
  EXPECT_EQ(Bytes(setup.begin(), setup.begin() + 1000), Bytes(1000, 'S'));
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
  struct Case { const char* archive; const char* message; };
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
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    EXPECT_EQ(entry.path().string().find("part"), std::string::npos) << entry.path();
}

TEST_F(PackCommandsTest, RefusesNamesTheInstallerCannotCarry) {
  struct Case { std::string name; std::string options; };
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
  EXPECT_EQ(Szybki("pack " + polish.path().string() + " -o " + Path("pl.exe") + " --stub " + Path("stub.bin")).exitCode, 0);
}

TEST_F(PackCommandsTest, ToLzhPassesLhasaAnd7ZipBitExact) {
  std::vector<SampleFile> files = Samples();
  WriteSamples("in", files);
  for (const char* level : {"--fast", "--best", ""}) {
    Outcome packed = Szybki("pack " + Pack(Path("in"), "setup.exe", level));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    Outcome exported = Szybki("to-lzh " + Path("setup.exe") + " " + Path("payload.lzh"));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(testing::Run("lhasa -t " + Path("payload.lzh")), 0) << level;
    fs::remove_all(scratch / "out");
    ASSERT_EQ(testing::Run("mkdir " + Path("out") + " && cd " + Path("out") + " && 7z x ../payload.lzh"), 0) << level;
    ExpectSameFiles("out", files);
  }
}

TEST_F(PackCommandsTest, WrongUsageEndsWithTwo) {
  WriteSamples("in", {{"a", {'a'}}});
  for (const std::string& arguments : {Pack(Path("in"), "x.exe", "--fast --best"),
                                       Pack(Path("in") + " --from-lzh " + Path("stub.bin"), "x.exe"),
                                       std::string("-o ") + Path("x.exe")}) {
    EXPECT_EQ(Szybki("pack " + arguments).exitCode, 2) << arguments;
  }
  EXPECT_FALSE(fs::exists(scratch / "x.exe"));
  // Not usage but a refusal: an installer inside the folder it packs would carry its last build.
  Outcome inside = Szybki("pack " + Pack(Path("in"), "in/sub/x.exe"));
  EXPECT_EQ(inside.exitCode, 1);
  EXPECT_NE(inside.err.find("inside the folder"), std::string::npos) << inside.err;
}

}  // namespace
}  // namespace szybki
