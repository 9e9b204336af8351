// The packager's workflow as a packager meets it, through the built program: a project file
// (every option, paths relative to it, the command line over it, its mistakes named by line and
// key), exclude patterns, `szybki init`, and a message at each mistake met in the first hour.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/bytes.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;

// A stub of no more than headers (pack checks no more), so the tests need no Windows build.
std::vector<uint8_t> FakeStub() {
  std::vector<uint8_t> stub(1000, 'S');
  stub[0] = 'M';
  stub[1] = 'Z';
  PutLe32(stub.data() + 0x3C, 0x80);
  std::memcpy(stub.data() + 0x80, "PE\0\0", 4);
  stub[0x84] = 0x4C;
  stub[0x85] = 0x01;
  stub[0x96] = 0x02;
  return stub;
}

class WorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteWholeFile(scratch / "stub.bin", FakeStub());
    for (const char* name : {"dist/gra.exe", "dist/gra.pdb", "dist/dane/zażółć.txt", "dist/tests/a.txt",
                             "dist/tests/deep/b.txt", "dist/lib/x.pdb"})
      testing::WriteWholeFile(scratch / name, {'d', 'a', 't', 'a'});
  }
  // Runs szybki in `folder` below the scratch folder.
  Outcome Szybki(const std::string& arguments, const std::string& folder = "") {
    fs::create_directories(scratch / folder);
    return testing::RunCapturing("cd '" + (scratch / folder).string() + "' && " + SZYBKI_CLI + " " + arguments,
                                 scratch.path());
  }
  void Write(const std::string& name, const std::string& text) {
    testing::WriteWholeFile(scratch / name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string Read(const std::string& name) {
    const std::vector<uint8_t> bytes = testing::ReadWholeFile(scratch / name);
    return {bytes.begin(), bytes.end()};
  }
  testing::ScratchFolder scratch;
};

// Paths are the file's, wherever szybki runs; what the command line gives replaces the file's.
TEST_F(WorkflowTest, AProjectFileGivesThePackOptionsAndTheCommandLineOverridesThem) {
  Write("project/installer.toml",
        "# the game's installer\n"
        "source = \"../dist\"\n"
        "output = \"../out/setup.exe\"\n"
        "stub = \"../stub.bin\"\n"
        "title = \"Gęśla Gra\"\n"
        "exe = \"gra.exe\"\n"
        "folder = \"Gra\"\n"
        "links = \"lnk\"\n"
        "uninstaller = true\n"
        "version = \"1.2\"\n"
        "publisher = \"Łukasz\"\n"
        "exclude = [\"*.pdb\", \"tests/\"]\n"
        "level = \"fast\"\n"
        "codepage = 1250\n"
        "threads = 2\n");
  fs::create_directories(scratch / "out");
  Outcome packed = Szybki("pack --config project/installer.toml");
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.out.find("2 files, "), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("; 4 files left out by exclude"), std::string::npos) << packed.out;
  Outcome list = Szybki("list out/setup.exe");
  for (const char* shown : {"title:       Gęśla Gra", "exe:         gra.exe", "folder:      Gra", "links:       .lnk",
                            "1.2", "Łukasz", "  dane\\zażółć.txt\n", "  gra.exe\n"})
    EXPECT_NE(list.out.find(shown), std::string::npos) << shown << "\n" << list.out;
  EXPECT_EQ(list.out.find(".pdb"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("tests"), std::string::npos) << list.out;

  // The command line over the file: another output and title, every file kept, another source.
  Outcome over = Szybki("pack --config project/installer.toml -o other.exe --title Inna --exclude '*.none'");
  ASSERT_EQ(over.exitCode, 0) << over.err;
  EXPECT_NE(over.out.find("6 files, "), std::string::npos) << over.out;
  EXPECT_NE(Szybki("list other.exe").out.find("title:       Inna"), std::string::npos);
  testing::WriteWholeFile(scratch / "alone/gra.exe", {'g'});
  Outcome source = Szybki("pack --config project/installer.toml alone -o alone.exe");
  ASSERT_EQ(source.exitCode, 0) << source.err;
  EXPECT_NE(source.out.find("1 file, "), std::string::npos) << source.out;
}

TEST_F(WorkflowTest, PackAloneReadsSzybkiTomlOfTheCurrentFolder) {
  Write("szybki.toml", "source = \"dist\"\noutput = \"setup.exe\"\nstub = \"stub.bin\"\nexe = \"gra.exe\"\n");
  Outcome packed = Szybki("pack");
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  EXPECT_TRUE(fs::exists(scratch / "setup.exe"));
  // Elsewhere, without a source, pack says what it needs.
  Outcome nothing = Szybki("pack -o x.exe", "elsewhere");
  EXPECT_EQ(nothing.exitCode, 2);
  EXPECT_NE(nothing.err.find("no folder to pack: give the FOLDER whose files the installer carries, or --from-lzh "
                             "ARCHIVE (or a project file: --config FILE, or szybki.toml here)"),
            std::string::npos)
      << nothing.err;
}

// Every mistake names the file, its line and the key, with what was meant; all of a file's at once.
TEST_F(WorkflowTest, MistakesInTheProjectFileNameTheLineAndTheKey) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"source = \"dist\"\ntitel = \"Gra\"\n",
       "p.toml:2: \"titel\" is not a key szybki pack knows; did you mean \"title\"?"},
      {"source = \"dist\"\n\nexlcude = []\n",
       "p.toml:3: \"exlcude\" is not a key szybki pack knows; did you mean \"exclude\"?"},
      {"sauce = \"dist\"\n", "did you mean \"source\"?"},
      {"colour = \"blue\"\n",
       "p.toml:1: \"colour\" is not a key szybki pack knows; szybki init writes a file with every key"},
      {"threads = \"4\"\n", "p.toml:1: threads must be an integer, not a string"},
      {"uninstaller = \"yes\"\n", "p.toml:1: uninstaller must be true or false, not a string"},
      {"title = 7\n", "p.toml:1: title must be a string (in double quotes), not an integer"},
      {"exclude = \"*.pdb\"\n", "p.toml:1: exclude must be an array of strings"},
      {"threads = 0\n", "p.toml:1: threads: 0 is out of range: give 1 or more"},
      {"codepage = 437\n", "p.toml:1: codepage: 437 is not one of 1250, 1251, 1252"},
      {"links = \"ink\"\n", "p.toml:1: links: \"ink\" is not one of pif, lnk"},
      {"level = \"max\"\n", "p.toml:1: level: \"max\" is not one of default, fast, best"},
      {"publisher = \"\"\n", "p.toml:1: publisher is empty; give a value or leave the key out"},
      {"source = \"nowhere\"\n",
       "p.toml:1: source = \"nowhere\": no such folder (conf/nowhere); paths are relative to "
       "the project file"},
      {"stub = \"dist\"\n", "p.toml:1: stub = \"dist\": no such file"},
      {"[installer]\ntitle = \"x\"\n", "p.toml:1: \"installer\" is not a key szybki pack knows"},
      {"title = \"x\n", "p.toml:1:"},
      {"threads = 0\ntitel = 1\n",
       "p.toml:1: threads: 0 is out of range: give 1 or more\nszybki: conf/p.toml:2: \"titel\" is not a key"},
  };
  for (const Case& c : cases) {
    Write("conf/p.toml", c.text);
    Outcome packed = Szybki("pack --config conf/p.toml -o x.exe");
    EXPECT_EQ(packed.exitCode, 2) << c.text << packed.err;
    EXPECT_NE(packed.err.find(c.says), std::string::npos) << c.text << "\n" << packed.err;
  }
  // A value refused once the files are known says where the file gave it; one the command line
  // gave, not.
  Write("conf/q.toml", "source = \"../dist\"\nstub = \"../stub.bin\"\n\ntitle = \"Gra?\"\nexe = \"brak.exe\"\n");
  Outcome title = Szybki("pack --config conf/q.toml -o x.exe --links lnk");
  EXPECT_EQ(title.exitCode, 1);
  EXPECT_NE(title.err.find("szybki: conf/q.toml:4: --title \"Gra?\": the title is the links' file name"),
            std::string::npos)
      << title.err;
  Outcome exe = Szybki("pack --config conf/q.toml -o x.exe --title Gra");
  EXPECT_NE(exe.err.find("szybki: conf/q.toml:5: --exe \"brak.exe\": no packed file has this name"), std::string::npos)
      << exe.err;
  Outcome given = Szybki("pack --config conf/q.toml -o x.exe --title Gra --exe nic.exe");
  EXPECT_NE(given.err.find("szybki: --exe \"nic.exe\": no packed file"), std::string::npos) << given.err;

  Outcome missing = Szybki("pack --config none.toml");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.toml: cannot read the project file"), std::string::npos) << missing.err;
}

TEST_F(WorkflowTest, ExcludeLeavesFilesOutAndCountsThem) {
  const std::string pack = "pack dist -o setup.exe --stub stub.bin --exe gra.exe ";
  Outcome packed = Szybki(pack + "--exclude '*.pdb' --exclude tests/");
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.out.find("setup.exe: 2 files, "), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("; 4 files left out by exclude\n"), std::string::npos) << packed.out;
  const std::string list = Szybki("list setup.exe").out;
  EXPECT_EQ(list.find("pdb"), std::string::npos) << list;
  EXPECT_EQ(list.find("tests"), std::string::npos) << list;
  // Names the installer could not carry are no matter once left out.
  testing::WriteWholeFile(scratch / "dist/tests/bad:name.txt", {'x'});
  EXPECT_EQ(Szybki(pack + "--exclude tests/").exitCode, 0);
  EXPECT_EQ(Szybki(pack).exitCode, 1);
  Outcome none = Szybki("pack dist -o none.exe --stub stub.bin --exclude '*'");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no files to pack (exclude leaves none of its files)"), std::string::npos) << none.err;
  ASSERT_EQ(Szybki("to-lzh setup.exe p.lzh").exitCode, 0);
  Outcome archive = Szybki("pack --from-lzh p.lzh -o again.exe --stub stub.bin --exe gra.exe --exclude '*.txt'");
  EXPECT_EQ(archive.exitCode, 0) << archive.err;
  EXPECT_NE(archive.err.find("warning: --exclude is used only with a folder; every file member of p.lzh is carried"),
            std::string::npos)
      << archive.err;
  Outcome empty = Szybki(pack + "--exclude ''");
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_NE(empty.err.find("exclude pattern \"\": names no file or folder"), std::string::npos) << empty.err;
}

TEST_F(WorkflowTest, InitWritesAFileThatPackReads) {
  Outcome init = Szybki("init dist");
  ASSERT_EQ(init.exitCode, 0) << init.err;
  EXPECT_EQ(init.out, "szybki.toml: written for dist; edit it, then run szybki pack\n");
  const std::string text = Read("szybki.toml");
  for (const char* line : {"\nsource = \"dist\"\n", "\noutput = \"setup.exe\"\n", "\nexe = \"gra.exe\"\n",
                           "\ntitle = \"Vantorel\"\n", "\nlevel = \"default\"\n", "\ncodepage = 1250\n",
                           "\n# threads = 4\n", "\n# publisher = ", "\nuninstaller = false\n", "\nexclude = []\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  Outcome packed = Szybki("pack --stub stub.bin");
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_EQ(packed.err, "");  // the exe is one of the files: no warning
  Outcome again = Szybki("init dist");
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("szybki.toml: already here"), std::string::npos);

  // Two programs at the top: exe left for the packager to choose. The folder packed being the
  // current one, the installer goes beside it and this file is left out of it.
  testing::WriteWholeFile(scratch / "two/a.exe", {'a'});
  testing::WriteWholeFile(scratch / "two/B.EXE", {'b'});
  ASSERT_EQ(Szybki("init", "two").exitCode, 0);
  const std::string two = Read("two/szybki.toml");
  EXPECT_NE(two.find("# 2 .exe files are at the top of .: name the one the links start.\n# exe = "), std::string::npos)
      << two;
  EXPECT_NE(two.find("\noutput = \"../setup.exe\"\n"), std::string::npos) << two;
  Outcome inPlace = Szybki("pack --stub ../stub.bin --exe a.exe", "two");
  ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
  EXPECT_NE(inPlace.out.find("2 files, "), std::string::npos) << inPlace.out;
  EXPECT_EQ(Szybki("init nowhere").exitCode, 2);
}

// The first hour's mistakes, each with a message that says what happened and what to do.
TEST_F(WorkflowTest, EachEarlyMistakeIsSaidInWords) {
  Outcome threads = Szybki("pack dist -o x.exe --stub stub.bin --threads 0");
  EXPECT_EQ(threads.exitCode, 2);
  EXPECT_NE(threads.err.find("--threads: 0 is out of range: give 1 or more"), std::string::npos) << threads.err;
  Outcome verifyThreads = Szybki("verify x.exe --threads 0");
  EXPECT_EQ(verifyThreads.exitCode, 2);
  EXPECT_NE(verifyThreads.err.find("give 1 or more (1: one at a time)"), std::string::npos) << verifyThreads.err;
  EXPECT_LT(threads.err.size() + verifyThreads.err.size(), 300u);  // no 300-digit number

  // No --exe and no KESTRIX.EXE among the files, with settings or without.
  for (const char* more : {"", "--title Gra"}) {
    Outcome noExe = Szybki(std::string("pack dist -o x.exe --stub stub.bin ") + more);
    EXPECT_EQ(noExe.exitCode, 0) << noExe.err;
    EXPECT_NE(noExe.err.find("warning: the links start KESTRIX.EXE, which is not among the packed files; name the "
                             "program with --exe"),
              std::string::npos)
        << more << noExe.err;
  }
  Write("szybki.toml", "source = \"dist\"\noutput = \"y.exe\"\nstub = \"stub.bin\"\n");
  EXPECT_NE(Szybki("pack").err.find("name the program with exe in the project file or --exe"), std::string::npos);

  // An output that is there already is replaced, and the summary says so.
  Outcome first = Szybki("pack dist -o setup.exe --stub stub.bin --exe gra.exe");
  EXPECT_EQ(first.out.find("replaced"), std::string::npos) << first.out;
  Outcome second = Szybki("pack dist -o setup.exe --stub stub.bin --exe gra.exe");
  EXPECT_EQ(second.out.rfind("setup.exe (replaced): 6 files, ", 0), 0u) << second.out;
  ASSERT_EQ(Szybki("to-lzh setup.exe p.lzh").exitCode, 0);
  EXPECT_EQ(Szybki("to-lzh setup.exe p.lzh").out.rfind("p.lzh (replaced): 6 files", 0), 0u);

  // Tiny files pack larger than they are: the ratio says so without a figure of 160%.
  const std::string list = Szybki("list setup.exe").out;
  EXPECT_NE(list.find("   >100%     yes  gra.exe\n"), std::string::npos) << list;
  size_t percents = 0, capped = 0;
  for (size_t at = list.find('%'); at != std::string::npos; at = list.find('%', at + 1)) ++percents;
  for (size_t at = list.find(">100%"); at != std::string::npos; at = list.find(">100%", at + 1)) ++capped;
  EXPECT_EQ(percents, capped) << list;
}

}  // namespace
}  // namespace szybki
