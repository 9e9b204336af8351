// The read commands run as a user runs them: the built `szybki` on fixture installers, checking
// the exit codes, what lands on disk and that a damaged installer's message names the entry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "extract/testing/archive_fixture.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. `exitCode` is -1 when the process did not exit by
// itself, for example when a signal killed it, so a crash can pass for none of the codes the tests
// expect.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets an empty directory named by the process id, so test processes running side by
// side do not share files. SetUp clears it first, since an aborted run may have left one under the
// same id.
class ReadCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("szybki-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The path is the same on each call, so a second installer replaces the first. The stream is a
  // temporary that closes at the end of its statement, so the bytes are on disk before the path is
  // returned.
  fs::path Installer(const std::vector<uint8_t>& bytes) {
    fs::path path = dir / "setup.exe";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // The command goes through the shell unquoted, so `arguments` must hold no spaces or backslashes
  // inside a path. Each run overwrites the files `out` and `err`, which is why the tests extract
  // to `out-dir`.
  Outcome Szybki(const std::string& arguments) {
    const std::string command = std::string(SZYBKI_CLI) + " " + arguments + " >" + (dir / "out").string() + " 2>" +
                                (dir / "err").string();
    int status = std::system(command.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  }

  fs::path dir;
};

TEST_F(ReadCommandsTest, ListVerifyAndExtractAGoodInstaller) {
  fs::path setup = Installer(testing::MakeInstaller({{"KESTRIX.EXE", std::string(3000, 'k')}, {"data\\a.txt", "abc"}},
                                                    PayloadOffset));
  Outcome list = Szybki("list " + setup.string());
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("KESTRIX.EXE"), std::string::npos) << list.out;
  // 3000 bytes of 'k' and the 3 of "abc".
  EXPECT_NE(list.out.find("3003"), std::string::npos) << list.out;  // the unpacked total
  EXPECT_NE(list.out.find("2 files"), std::string::npos) << list.out;

  Outcome verify = Szybki("verify " + setup.string());
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_NE(verify.out.find("OK  data\\a.txt"), std::string::npos) << verify.out;
  // Verifying decodes the entries but must leave no file beside the installer.
  EXPECT_FALSE(fs::exists(dir / "data"));

  Outcome extract = Szybki("extract " + setup.string() + " " + (dir / "out-dir").string());
  EXPECT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(Slurp(dir / "out-dir" / "KESTRIX.EXE"), std::string(3000, 'k'));
  // The backslash in the stored name has become a directory level.
  EXPECT_EQ(Slurp(dir / "out-dir" / "data" / "a.txt"), "abc");
}

TEST_F(ReadCommandsTest, DamagedInstallersFailWithTheEntryNamedAndWriteNothing) {
  std::vector<uint8_t> bytes = testing::MakeInstaller({{"ok.txt", "fine"}}, PayloadOffset, 2);
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), 50);  // promises 50 bytes and carries no bit stream
  testing::AppendRawEntry(bytes, "broken.bin", 4, block);
  fs::path setup = Installer(bytes);
  Outcome verify = Szybki("verify " + setup.string());
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_NE(verify.err.find("entry 2 \"broken.bin\""), std::string::npos) << verify.err;

  testing::AppendRawEntry(bytes, "..\\evil.txt", 4, block);
  // Raises the stored entry count from 2 to 3 to take in the entry just appended.
  bytes[PayloadOffset + SignatureSize] = 3;
  setup = Installer(bytes);
  Outcome extract = Szybki("extract " + setup.string() + " " + (dir / "out-dir").string());
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_NE(extract.err.find("\"..\\evil.txt\""), std::string::npos) << extract.err;
  // Not even the directory may exist, though `ok.txt` is sound and comes first: the bad name has
  // to be found before anything is written.
  EXPECT_FALSE(fs::exists(dir / "out-dir"));
  EXPECT_FALSE(fs::exists(dir / "evil.txt"));
}

TEST_F(ReadCommandsTest, ExitCodesForNotAnInstallerAndForWrongUsage) {
  fs::path notInstaller = Installer(std::vector<uint8_t>(1000, 'x'));
  EXPECT_EQ(Szybki("list " + notInstaller.string()).exitCode, 1);
  EXPECT_EQ(Szybki("extract " + notInstaller.string() + " " + dir.string()).exitCode, 1);
  EXPECT_EQ(Szybki("list " + (dir / "missing.exe").string()).exitCode, 1);
  // The same file that gave 1 above gives 2 here, as the missing directory argument is noticed
  // before the file matters.
  EXPECT_EQ(Szybki("extract " + notInstaller.string()).exitCode, 2);
  EXPECT_EQ(Szybki("verify").exitCode, 2);
  Outcome help = Szybki("extract --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("DIR"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace szybki
