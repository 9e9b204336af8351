// The read commands run as a user runs them: the built `szybki` on fixture installers, checking
// the exit codes, what lands on disk and that a damaged installer's message names the entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>

#include "format/archive_index.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "format/segment_map.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "testing/encoded_installer.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;

// The address-space cap for each run; none under AddressSanitizer, whose shadow memory alone
// reserves terabytes of it.
#ifdef __SANITIZE_ADDRESS__
const std::string MemoryCap;
#else
const std::string MemoryCap = "ulimit -v " + std::to_string(96 * 1024) + "; ";
#endif

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReadCommandsTest : public ::testing::Test {
 protected:
  fs::path Installer(const std::vector<uint8_t>& bytes) {
    fs::path path = dir / "setup.exe";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // Runs szybki with its address space capped, so that an archive able to make it hold an entry
  // in memory fails the test rather than the machine.
  testing::Outcome Szybki(const std::string& arguments, const fs::path& workingFolder = {},
                          const std::string& memoryCap = MemoryCap) {
    const std::string cd = workingFolder.empty() ? "" : "cd '" + workingFolder.string() + "' && ";
    return testing::RunCapturing(memoryCap + cd + std::string(SZYBKI_CLI) + " " + arguments, dir);
  }

  testing::ScratchFolder scratch;
  fs::path dir = scratch.path();
};

TEST_F(ReadCommandsTest, ListVerifyAndExtractAGoodInstaller) {
  fs::path setup = Installer(
      testing::MakeInstaller({{"KESTRIX.EXE", std::string(3000, 'k')}, {"data\\a.txt", "abc"}}, PayloadOffset));
  Outcome list = Szybki("list " + setup.string());
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("KESTRIX.EXE"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("3003"), std::string::npos) << list.out;  // the unpacked total
  EXPECT_NE(list.out.find("2 files"), std::string::npos) << list.out;

  Outcome verify = Szybki("verify " + setup.string());
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_NE(verify.out.find("OK  data\\a.txt"), std::string::npos) << verify.out;
  EXPECT_FALSE(fs::exists(dir / "data"));

  Outcome extract = Szybki("extract " + setup.string() + " " + (dir / "out-dir").string());
  EXPECT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(Slurp(dir / "out-dir" / "KESTRIX.EXE"), std::string(3000, 'k'));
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
  bytes[PayloadOffset + SignatureSize] = 3;
  setup = Installer(bytes);
  Outcome extract = Szybki("extract " + setup.string() + " " + (dir / "out-dir").string());
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_NE(extract.err.find("\"..\\evil.txt\""), std::string::npos) << extract.err;
  EXPECT_FALSE(fs::exists(dir / "out-dir"));
  EXPECT_FALSE(fs::exists(dir / "evil.txt"));
}

TEST_F(ReadCommandsTest, ExitCodesForNotAnInstallerAndForWrongUsage) {
  fs::path notInstaller = Installer(std::vector<uint8_t>(1000, 'x'));
  EXPECT_EQ(Szybki("list " + notInstaller.string()).exitCode, 1);
  EXPECT_EQ(Szybki("extract " + notInstaller.string() + " " + dir.string()).exitCode, 1);
  EXPECT_EQ(Szybki("list " + (dir / "missing.exe").string()).exitCode, 1);
  EXPECT_EQ(Szybki("extract " + notInstaller.string()).exitCode, 2);
  EXPECT_EQ(Szybki("verify").exitCode, 2);
  Outcome help = Szybki("extract --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("DIR"), std::string::npos) << help.out;
}

// Hostile and damaged installers through `szybki extract`, each written at the real payload
// offset. Refused ones: exit 1, a message naming the problem, nothing written anywhere. Accepted
// ones (valid however odd): exit 0 and exactly the declared bytes on disk.
struct HostileCase {
  const char* what;
  std::function<std::vector<uint8_t>()> make;
  const char* message;    // a piece of stderr; nullptr: accepted
  int64_t expectedBytes;  // what an accepted one leaves below the target
};

std::vector<uint8_t> OneRaw(std::string_view name, const std::vector<uint8_t>& block,
                            std::optional<int32_t> packedSize = {}) {
  std::vector<uint8_t> installer = testing::MakeInstaller({}, PayloadOffset, 1);
  testing::AppendRawEntry(installer, name, packedSize.value_or(static_cast<int32_t>(block.size())), block);
  return installer;
}

std::vector<uint8_t> Named(std::string_view name) { return OneRaw(name, testing::RunLengthBlock("evil")); }

std::vector<uint8_t> WithUnpackedSize(int32_t size, std::string_view content) {
  std::vector<uint8_t> block = testing::RunLengthBlock(content);
  PutLe32(block.data(), static_cast<uint32_t>(size));
  return OneRaw("x.bin", block);
}

const HostileCase Hostile[] = {
    {"parent folder", [] { return Named("..\\evil.txt"); }, "\"..\"", 0},
    {"parent folder, deep", [] { return Named("a\\..\\..\\evil.txt"); }, "\"..\"", 0},
    {"absolute, POSIX", [] { return Named("/tmp/evil.txt"); }, "absolute", 0},
    {"absolute, Windows root", [] { return Named("\\Windows\\evil.dll"); }, "absolute", 0},
    {"drive", [] { return Named("C:\\evil.dll"); }, "colon", 0},
    {"drive-relative", [] { return Named("C:evil.dll"); }, "colon", 0},
    {"UNC", [] { return Named("\\\\server\\share\\evil.dll"); }, "absolute", 0},
    {"device", [] { return Named("CON"); }, "reserved device", 0},
    {"device with extension in a folder", [] { return Named("data\\nul.txt"); }, "reserved device", 0},
    {"device COM1", [] { return Named("COM1.log"); }, "reserved device", 0},
    {"NTFS stream", [] { return Named("a:b"); }, "colon", 0},
    {"NTFS default stream", [] { return Named("file::$DATA"); }, "colon", 0},
    {"trailing dot", [] { return Named("evil."); }, "ending in a dot", 0},
    {"the temporary suffix", [] { return Named("a.txt.szybki-part"); }, "kept for files being written", 0},
    {"case-only duplicates",
     [] {
       return testing::MakeInstaller({{"Readme.txt", "a"}, {"README.TXT", "b"}}, PayloadOffset);
     },
     "\"Readme.txt\" and \"README.TXT\" are one file", 0},
    {"negative packed size", [] { return OneRaw("x.bin", {}, -1000); }, "packed size -1000 is below 4", 0},
    {"packed size past the end", [] { return OneRaw("x.bin", testing::RunLengthBlock("abc"), 0x7FFFFFFF); },
     "ends inside its packed block", 0},
    {"2 GiB from a 20-byte stream", [] { return WithUnpackedSize(0x7FFFFFFF, "abc"); },
     "more than its packed data can hold", 0},
    {"50 MiB declared, 3 bytes in the stream", [] { return WithUnpackedSize(50 << 20, "abc"); }, "damaged data", 0},
    {"inconsistent code lengths",
     [] {
       return OneRaw("x.bin", {10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
     },
     "damaged data", 0},
    {"negative unpacked size: an empty file", [] { return WithUnpackedSize(-5, "abc"); }, nullptr, 0},
    {"a bomb of 160 MiB in 74 bytes", [] { return OneRaw("bomb.bin", testing::BombBlock(10, uint32_t{10} << 24)); },
     nullptr, int64_t{10} << 24},
};

int64_t BytesBelow(const fs::path& folder) {
  int64_t total = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) total += static_cast<int64_t>(item.file_size());
  }
  return total;
}

// Every file below the folder, and every folder but the target and those below it: what a
// refused installer must leave as it was. (Folders made in the target before an entry's data
// turned out damaged may stay, empty, as the format's reader leaves them.)
std::set<fs::path> Listing(const fs::path& folder, const fs::path& target) {
  std::set<fs::path> names;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const bool inTarget = item.path() == target || item.path().string().starts_with(target.string() + "/");
    if (item.is_regular_file() || !inTarget) names.insert(item.path());
  }
  return names;
}

class HostileInstallersTest : public ReadCommandsTest {
 protected:
  // Extracts into dir/target; checks the outcome and that nothing else in dir changed.
  void ExpectRefused(const std::vector<uint8_t>& installer, const std::string& what, const char* message) {
    std::ofstream(dir / "stdout.txt").flush();  // the run's output files, there before the listing
    std::ofstream(dir / "stderr.txt").flush();
    fs::path setup = Installer(installer);
    const std::set<fs::path> before = Listing(dir, dir / "target");
    Outcome run = Szybki("extract " + setup.string() + " " + (dir / "target").string());
    EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("szybki: " + setup.string() + ": ")) << what << ": " << run.err;
    if (message) {
      EXPECT_NE(run.err.find(message), std::string::npos) << what << ": " << run.err;
    }
    EXPECT_EQ(Listing(dir, dir / "target"), before) << what << ": something was written";
    fs::remove_all(dir / "target");
  }
};

TEST_F(HostileInstallersTest, EachIsRefusedWithItsReasonOrAcceptedWithExactlyItsBytes) {
  for (const HostileCase& c : Hostile) {
    if (c.message != nullptr) {
      ExpectRefused(c.make(), c.what, c.message);
      continue;
    }
    fs::path setup = Installer(c.make());
    Outcome run = Szybki("extract " + setup.string() + " " + (dir / "target").string());
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    EXPECT_EQ(BytesBelow(dir / "target"), c.expectedBytes) << c.what;
    fs::remove_all(dir / "target");
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "evil.txt"));
}

// A small real installer cut at every byte of its payload: never a success, a message every time,
// nothing written (the pre-scan sees the whole archive before the first file).
TEST_F(HostileInstallersTest, ASmallInstallerCutAtEveryOffsetIsRefusedAndWritesNothing) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "wiersz " + std::to_string(i) + "\n";
  const auto whole = testing::MakeEncodedInstaller(
      {{"KESTRIX.EXE", text + text}, {"data\\a.txt", "abc"}, {"data\\b", ""}}, PayloadOffset);
  ASSERT_FALSE(whole.empty());
  for (size_t size = PayloadOffset; size < whole.size(); ++size) {
    ExpectRefused(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)),
                  "cut at " + std::to_string(size), nullptr);
  }
}

// One flipped bit per byte of the payload, a different bit each time: refused with nothing
// written, or extracted to exactly the original files.
TEST_F(HostileInstallersTest, ABitFlippedAnywhereInThePayloadIsRefusedOrHarmless) {
  const std::vector<testing::FixtureEntry> files{{"KESTRIX.EXE", std::string(200, 'k') + "MZ"},
                                                 {"data\\a.txt", "tekst"}};
  const auto good = testing::MakeEncodedInstaller(files, PayloadOffset);
  for (size_t at = PayloadOffset; at < good.size(); ++at) {
    auto installer = good;
    installer[at] ^= static_cast<uint8_t>(1u << (at % 8));
    fs::path setup = Installer(installer);
    Outcome run = Szybki("extract " + setup.string() + " " + (dir / "target").string());
    const std::string what = "bit " + std::to_string(at % 8) + " of byte " + std::to_string(at);
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << what << ": " << run.err;
    if (run.exitCode == 1) {
      EXPECT_FALSE(run.err.empty()) << what;
      EXPECT_FALSE(fs::exists(dir / "target")) << what << ": the pre-scan should have refused it";
      continue;
    }
    EXPECT_EQ(Slurp(dir / "target" / "KESTRIX.EXE"), files[0].content) << what;
    EXPECT_EQ(Slurp(dir / "target" / "data" / "a.txt"), files[1].content) << what;
    fs::remove_all(dir / "target");
  }
}

// A byte flipped in the packed data of an entry whose 72-byte name leaves no room for a tag: the
// integrity table after the last entry makes verify and extract refuse it, writing nothing.
TEST_F(ReadCommandsTest, AFlippedByteInALongNamedEntryIsRefused) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "Linia " + std::to_string(i * 37 % 91) + " pliku o dlugiej nazwie\r\n";
  const std::string longName = "dane\\" + std::string(63, 'x') + ".txt";
  ASSERT_EQ(longName.size(), 72u);
  auto installer = testing::MakeEncodedInstaller({{longName, text}}, PayloadOffset);
  ASSERT_FALSE(installer.empty());
  installer[PayloadOffset + ArchiveHeaderSize + EntryRecordSize + 40] ^= 0x10;
  const fs::path setup = Installer(installer);
  for (const std::string& command :
       {"verify " + setup.string(), "extract " + setup.string() + " " + (dir / "target").string()}) {
    Outcome run = Szybki(command);
    EXPECT_EQ(run.exitCode, 1) << command << ": " << run.out;
    EXPECT_NE(run.err.find("does not match its CRC-32 in the integrity table"), std::string::npos)
        << command << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir / "target")) << command;
  }
}

// One changed byte of the integrity table's magic is damage, not an archive without a table: it
// once left the long-named entries unchecked, so a second flip in one's data installed wrong bytes.
TEST_F(ReadCommandsTest, AFlippedByteInTheIntegrityTablesMagicIsDamage) {
  const std::string longName = "dane\\" + std::string(65, 'x') + ".txt";
  auto installer = testing::MakeEncodedInstaller({{"a.txt", "abc"}, {longName, "long named"}}, PayloadOffset);
  ASSERT_FALSE(installer.empty());
  const size_t table = installer.size() - (TableRowsOffset + TableRowSize + TableCrcSize);
  ASSERT_TRUE(std::equal(IntegrityTableMagic.begin(), IntegrityTableMagic.end(), installer.begin() + table));
  for (size_t at = 0; at < IntegrityTableMagic.size(); ++at) {
    for (const bool dataFlipped : {false, true}) {
      auto flipped = installer;
      flipped[table + at] ^= 0x01;
      if (dataFlipped) flipped[table - 2] ^= 0x10;  // in the long-named entry's bit stream
      const fs::path setup = Installer(flipped);
      for (const std::string& command :
           {"verify " + setup.string(), "extract " + setup.string() + " " + (dir / "target").string()}) {
        Outcome run = Szybki(command);
        EXPECT_EQ(run.exitCode, 1) << at << " " << command << ": " << run.out;
        EXPECT_NE(run.err.find("integrity table"), std::string::npos) << at << " " << command << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir / "target")) << command;
      }
    }
  }
}

// One changed byte of the last entry's packed size that grows its block over the table, bytes
// after the table (a code signature) keeping the file long enough: the table is hidden inside the
// block, which is damage, not an archive without a table (the long-named entry went unchecked).
TEST_F(ReadCommandsTest, ATableHiddenInsideTheLastEntryIsDamage) {
  const std::string longName = "dane\\" + std::string(65, 'x') + ".txt";
  auto installer = testing::MakeEncodedInstaller({{"a.txt", "abc"}, {longName, "long named"}}, PayloadOffset);
  ASSERT_FALSE(installer.empty());
  size_t last = PayloadOffset + ArchiveHeaderSize;
  size_t next = last;
  while (next + EntryRecordSize <= installer.size() && installer[next] == EntryMarker.size()) {
    last = next;
    next += EntryRecordSize + GetLe32(installer.data() + next + RecordPackedSizeOffset);
  }
  ASSERT_TRUE(std::equal(IntegrityTableMagic.begin(), IntegrityTableMagic.end(), installer.begin() + next));
  installer.insert(installer.end(), 64, 'S');  // a signature after the table
  const uint32_t packed = GetLe32(installer.data() + last + RecordPackedSizeOffset);
  installer[last + RecordPackedSizeOffset] = static_cast<uint8_t>(packed + 40);  // one byte: over the table
  ASSERT_EQ(GetLe32(installer.data() + last + RecordPackedSizeOffset), packed + 40);
  const fs::path setup = Installer(installer);
  for (const std::string& command :
       {"verify " + setup.string(), "extract " + setup.string() + " " + (dir / "target").string()}) {
    Outcome run = Szybki(command);
    EXPECT_EQ(run.exitCode, 1) << command << ": " << run.out;
    EXPECT_NE(run.err.find("integrity table"), std::string::npos) << command << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir / "target")) << command;
  }
}

// As `szybki pack` writes it, a long name is checked through the integrity table; in an older
// builder's archive, without the table, it is not.
TEST_F(ReadCommandsTest, ListAndVerifyReportWhichEntriesAreChecked) {
  const std::string longName(75, 'n');
  fs::path setup = Installer(testing::MakeTaggedInstaller({{"a.txt", "abc"}, {longName, "x"}}, PayloadOffset));
  Outcome list = Szybki("list " + setup.string());
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("     yes  a.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("     yes  nnnn"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2 files, 2 of 2 checked by CRC-32"), std::string::npos) << list.out;
  Outcome verify = Szybki("verify " + setup.string());
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_NE(verify.out.find("OK  a.txt  (CRC-32 checked)"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("OK  " + longName + "  (CRC-32 checked)"), std::string::npos) << verify.out;

  std::vector<uint8_t> older = testing::MakeTaggedInstaller({{"a.txt", "abc"}}, PayloadOffset);
  testing::AppendRawEntry(older, longName, 23, testing::RunLengthBlock("x", 23));
  PutLe32(older.data() + PayloadOffset + SignatureSize, 2);
  list = Szybki("list " + Installer(older).string());
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("       -  nnnn"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2 files, 1 of 2 checked by CRC-32"), std::string::npos) << list.out;
}

#ifndef __SANITIZE_ADDRESS__
// Memory that runs out is a message and exit code 1, never a crash: an archive of very many
// entries read under a small address-space cap, which the index of its entries outgrows.
TEST_F(ReadCommandsTest, RunningOutOfMemoryIsAMessageAndExitCode1) {
  std::vector<testing::FixtureEntry> entries;
  char name[82];
  for (int i = 0; i < 150000; ++i) {
    std::snprintf(name, sizeof name, "%080d", i);
    entries.push_back({name, "x"});
  }
  fs::path setup = Installer(testing::MakeInstaller(entries, PayloadOffset));
  for (const char* command : {"list ", "verify "}) {
    Outcome outcome = Szybki(command + setup.string(), {}, "ulimit -v " + std::to_string(16 * 1024) + "; ");
    EXPECT_EQ(outcome.exitCode, 1) << command << outcome.err;
    EXPECT_NE(outcome.err.find("szybki: out of memory"), std::string::npos) << command << outcome.err;
  }
}
#endif
// The destination printed is where the files went, for a DIR relative to the working folder.
TEST_F(ReadCommandsTest, ExtractPrintsTheRealDestination) {
  fs::path setup = Installer(testing::MakeInstaller({{"a.txt", "abc"}}, PayloadOffset));
  fs::create_directories(dir / "work");
  Outcome run = Szybki("extract ../setup.exe x1", dir / "work");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "../setup.exe: extracted to " + (dir / "work" / "x1").string() + "\n");
  EXPECT_EQ(Slurp(dir / "work" / "x1" / "a.txt"), "abc");
}

// Names are shown and written in UTF-8 from the installer's code page; a byte the code page leaves
// undefined is shown as \xNN and written as the control character Windows makes of it.
TEST_F(ReadCommandsTest, NamesAreShownAndWrittenInUtf8) {
  fs::path setup = Installer(testing::MakeInstaller({{"Dane\\\xA3\xF3"
                                                      "d\x9F.txt",
                                                      "l"},
                                                     {"a\x81.txt", "u"}},
                                                    PayloadOffset));
  Outcome list = Szybki("list " + setup.string());
  EXPECT_NE(list.out.find("  Dane\\Łódź.txt\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  a\\x81.txt\n"), std::string::npos) << list.out;
  ASSERT_EQ(Szybki("extract " + setup.string() + " " + (dir / "out-dir").string()).exitCode, 0);
  EXPECT_EQ(Slurp(dir / "out-dir" / "Dane" / "Łódź.txt"), "l");
  EXPECT_EQ(Slurp(dir / "out-dir" / "a\u0081.txt"), "u");
  // In a message too: a damaged entry is named in the code page's letters.
  std::vector<uint8_t> bytes = testing::MakeInstaller({}, PayloadOffset, 1);
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), 50);
  testing::AppendRawEntry(bytes,
                          "\xA3\xF3"
                          "d\x9F.bin",
                          4, block);
  Outcome verify = Szybki("verify " + Installer(bytes).string());
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_NE(verify.err.find("entry 1 \"Łódź.bin\""), std::string::npos) << verify.err;
}

// list shows what it read before the damage, then fails; nothing speaks of a password, which
// szybki never takes.
TEST_F(ReadCommandsTest, ListShowsTheEntriesBeforeTheDamageThenFails) {
  std::vector<uint8_t> bytes = testing::MakeInstaller({{"pierwszy.txt", "1"}, {"drugi.txt", "22"}}, PayloadOffset, 3);
  testing::AppendRawEntry(bytes, "trzeci.txt", -7, {});
  Outcome list = Szybki("list " + Installer(bytes).string());
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_NE(list.out.find("  pierwszy.txt\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  drugi.txt\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2 files read before the damage"), std::string::npos) << list.out;
  EXPECT_NE(list.err.find("entry 3"), std::string::npos) << list.err;
  EXPECT_NE(list.err.find("packed size -7 is below 4"), std::string::npos) << list.err;

  fs::path notInstaller = Installer(std::vector<uint8_t>(PayloadOffset + 100, 'x'));
  for (const char* command : {"list", "verify"}) {
    Outcome run = Szybki(std::string(command) + " " + notInstaller.string());
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_NE(run.err.find("not a Szybki Instalator installer, or a damaged one"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("password"), std::string::npos) << run.err;
  }
}

// Every file below a folder with its contents, by path relative to it.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), folder).string()] = Slurp(item.path());
  }
  return files;
}

// Entries decode side by side on several threads, yet verify prints and extract writes exactly
// what one thread does, in archive order.
TEST_F(ReadCommandsTest, VerifyAndExtractOnThreadsMatchOneThread) {
  std::vector<testing::FixtureEntry> entries;
  for (int i = 0; i < 40; ++i) {
    std::string content;
    for (int line = 0; line < (i * 37) % 300; ++line)
      content += "plik " + std::to_string(i) + " wiersz " + std::to_string(line) + "\n";
    entries.push_back({"d" + std::to_string(i % 3) + "\\f" + std::to_string(i) + ".txt", content});
  }
  const fs::path setup = Installer(testing::MakeEncodedInstaller(entries, PayloadOffset));
  Outcome serialVerify = Szybki("verify --threads 1 " + setup.string());
  ASSERT_EQ(serialVerify.exitCode, 0) << serialVerify.err;
  std::string expected;
  for (const auto& entry : entries) expected += "OK  " + entry.name + "  (CRC-32 checked)\n";
  EXPECT_TRUE(serialVerify.out.starts_with(expected)) << serialVerify.out;
  ASSERT_EQ(Szybki("extract --threads 1 " + setup.string() + " " + (dir / "one").string()).exitCode, 0);
  const std::map<std::string, std::string> serialTree = Tree(dir / "one");
  EXPECT_EQ(serialTree.size(), entries.size());
  for (const std::string threads : {"--threads 4 ", "--threads 64 ", ""}) {
    Outcome verify = Szybki("verify " + threads + setup.string());
    EXPECT_EQ(verify.exitCode, 0) << threads << verify.err;
    EXPECT_EQ(verify.out, serialVerify.out) << threads;
    fs::remove_all(dir / "many");
    Outcome extract = Szybki("extract " + threads + setup.string() + " " + (dir / "many").string());
    EXPECT_EQ(extract.exitCode, 0) << threads << extract.err;
    EXPECT_EQ(extract.out, setup.string() + ": extracted to " + (dir / "many").string() + "\n");
    EXPECT_EQ(Tree(dir / "many"), serialTree) << threads;
  }
}

// Over files already there (threads make new files without a name and must then take the path of
// a temporary name and a rename): each is replaced, and a read-only one refused, exactly as on
// one thread; nothing after the refused one is written and no temporary file is left.
TEST_F(ReadCommandsTest, ExtractOverExistingFilesOnThreadsMatchesOneThread) {
  std::vector<testing::FixtureEntry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back({"d\\f" + std::to_string(i) + ".txt", std::string(200 + i, 'n')});
  const fs::path setup = Installer(testing::MakeEncodedInstaller(entries, PayloadOffset));
  std::optional<Outcome> serial;
  std::map<std::string, std::string> serialTree;
  for (const std::string threads : {"--threads 1 ", "--threads 4 ", ""}) {
    const fs::path target = dir / "target";
    fs::remove_all(target);
    fs::create_directories(target / "d");
    for (int i = 0; i < 30; i += 3) std::ofstream(target / "d" / ("f" + std::to_string(i) + ".txt")) << "old";
    fs::permissions(target / "d" / "f21.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Outcome run = Szybki("extract " + threads + setup.string() + " " + target.string());
    EXPECT_EQ(run.exitCode, 1) << threads << run.err;
    EXPECT_NE(run.err.find("f21.txt: is read-only, not replaced"), std::string::npos) << threads << run.err;
    const std::map<std::string, std::string> tree = Tree(target);
    fs::permissions(target / "d" / "f21.txt", fs::perms::owner_write, fs::perm_options::add);
    if (!serial) {
      serial = run;
      serialTree = tree;
      EXPECT_EQ(tree.at("d/f18.txt"), entries[18].content);
      EXPECT_EQ(tree.at("d/f21.txt"), "old");
      EXPECT_EQ(tree.at("d/f24.txt"), "old");
      EXPECT_EQ(tree.count("d/f22.txt"), 0u);
      EXPECT_EQ(tree.size(), 22u + 2u);  // 0 to 20 written, 21 refused, the old 24 and 27 untouched
      continue;
    }
    EXPECT_EQ(run.err, serial->err) << threads;
    EXPECT_EQ(tree, serialTree) << threads;  // and so no .szybki-part
  }
}

// A damaged entry in the middle, a large one that decodes slowly, with small sound ones after it
// that finish first: the same message, exit code and output as one thread; the files before it
// are in place, none after it, no temporary file is left.
TEST_F(ReadCommandsTest, ADamagedMiddleEntryEndsAsOnOneThread) {
  std::vector<testing::FixtureEntry> before, after;
  for (int i = 0; i < 6; ++i) before.push_back({"przed\\p" + std::to_string(i) + ".txt", std::string(100 + i, 'p')});
  for (int i = 0; i < 12; ++i) after.push_back({"po\\q" + std::to_string(i) + ".txt", std::string(50 + i, 'q')});
  std::vector<uint8_t> bytes = testing::MakeInstaller(before, PayloadOffset, 6 + 1 + 12);
  const std::string large(4 << 20, 'z');
  std::vector<uint8_t> block = testing::RunLengthBlock(large);
  PutLe32(block.data(), static_cast<uint32_t>(large.size() + 1));  // decodes one byte short
  testing::AppendRawEntry(bytes, "duzy.bin", static_cast<int32_t>(block.size()), block);
  for (const auto& entry : after) {
    const std::vector<uint8_t> good = testing::RunLengthBlock(entry.content);
    testing::AppendRawEntry(bytes, entry.name, static_cast<int32_t>(good.size()), good);
  }
  const fs::path setup = Installer(bytes);
  std::map<std::string, std::string> expectedTree;
  for (const auto& entry : before) expectedTree["przed/" + entry.name.substr(6)] = entry.content;
  for (const char* command : {"verify ", "extract "}) {
    std::optional<Outcome> serial;
    for (const std::string threads : {"--threads 1 ", "--threads 8 ", ""}) {
      fs::remove_all(dir / "target");
      const std::string target = command == std::string("extract ") ? " " + (dir / "target").string() : "";
      Outcome run = Szybki(command + threads + setup.string() + target);
      const std::string what = command + threads;
      EXPECT_EQ(run.exitCode, 1) << what << run.err;
      EXPECT_NE(run.err.find("entry 7 \"duzy.bin\""), std::string::npos) << what << run.err;
      if (!serial) serial = run;
      EXPECT_EQ(run.out, serial->out) << what;
      EXPECT_EQ(run.err, serial->err) << what;
      if (!target.empty()) {
        EXPECT_EQ(Tree(dir / "target"), expectedTree) << what;  // no later file, no .szybki-part
      }
    }
  }
}

// Text that repeats itself near and far, of `n` bytes: a file that packs into several segments.
std::string SegmentedContent(size_t n) {
  std::string text;
  for (uint32_t x = 24; text.size() < n;) {
    x = x * 1103515245u + 12345u;
    text += "wiersz " + std::to_string(x >> 22) + ((x & 0x100) != 0 ? " tak\n" : " nie\n");
  }
  text.resize(n);
  return text;
}

// An installer whose second entry is in three segments, changed by `change` (given that entry's
// PackedBlock and its segment map) and, with `recheck`, its integrity tag's packed CRC-32 made to
// match again, as a crafted installer's would.
using BlockChange = std::function<void(std::span<uint8_t> block, SegmentMap& map)>;

std::vector<uint8_t> SegmentedInstaller(const std::vector<testing::FixtureEntry>& entries, const BlockChange& change,
                                        bool recheck) {
  std::vector<uint8_t> bytes = testing::MakeEncodedInstaller(entries, PayloadOffset);
  MemoryInputFile file(bytes);
  Result<ArchiveIndex> index = ScanArchive(file, PayloadOffset, "");
  EXPECT_TRUE(index);
  if (!index) return {};
  const ArchiveEntry& large = index->entries[1];
  Result<SegmentMap> map = ReadSegmentMap(file, large);
  EXPECT_TRUE(map && map->starts.size() == 2);
  if (!map || map->starts.size() != 2) return {};
  const std::span<uint8_t> block(bytes.data() + large.BlockOffset(), static_cast<size_t>(large.packedSize));
  change(block, *map);
  if (recheck) {
    Crc32 crc = TagCrcStart(large.name, large.unpackedCrc);
    crc.Update(block);
    PutLe32(bytes.data() + large.recordOffset + RecordPackedCrcOffset, crc.Value());
  }
  return bytes;
}

// The map written over the one the block has, as `starts` (of the same count).
void WriteMap(std::span<uint8_t> block, const std::vector<SegmentStart>& starts) {
  const std::vector<uint8_t> map = SegmentMapBytes(starts);
  std::copy(map.begin(), map.end(), block.end() - static_cast<ptrdiff_t>(map.size()));
}

// A large entry decodes in segments side by side, among small ones: verify and extract give what
// one thread gives, the same files, and the same message and exit code when it is damaged. A map
// that does not fit its stream (crafted: the packed CRC-32 holds) costs the decoding in segments,
// never the right bytes; damage inside a segment is reported as one thread reports it.
TEST_F(ReadCommandsTest, ASegmentedEntryReadsAsOnOneThread) {
  const std::vector<testing::FixtureEntry> entries = {
      {"a.txt", "przed"}, {"dane\\duzy.txt", SegmentedContent(5 << 19)}, {"b.txt", "po"}};
  struct Case {
    const char* what;
    BlockChange change;
    bool recheck;
    int exitCode;
  };
  const Case cases[] = {
      {"sound", [](std::span<uint8_t>, SegmentMap&) {}, false, 0},
      {"rows out of order",
       [](std::span<uint8_t> b, const SegmentMap& m) {
         WriteMap(b, {m.starts[1], m.starts[0]});
       },
       true, 0},
      {"a bit offset off its block head",
       [](std::span<uint8_t> b, SegmentMap& m) {
         m.starts[0].bit += 3;
         WriteMap(b, m.starts);
       },
       true, 0},
      {"an output offset moved",
       [](std::span<uint8_t> b, SegmentMap& m) {
         m.starts[0].output += 4096;
         WriteMap(b, m.starts);
       },
       true, 0},
      {"a byte of the second segment changed",
       [](std::span<uint8_t> b, const SegmentMap& m) { b[PackedBlockPrefixSize + m.starts[0].bit / 8 + 1000] ^= 0x40; },
       true, 1},
      {"a byte of the map changed", [](std::span<uint8_t> b, SegmentMap&) { b[b.size() - 20] ^= 1; }, false, 1},
  };
  for (const Case& c : cases) {
    const fs::path setup = Installer(SegmentedInstaller(entries, c.change, c.recheck));
    for (const char* command : {"verify ", "extract "}) {
      std::optional<Outcome> serial;
      std::map<std::string, std::string> serialTree;
      for (const std::string threads : {"--threads 1 ", "--threads 4 ", ""}) {
        fs::remove_all(dir / "target");
        const std::string target = command == std::string("extract ") ? " " + (dir / "target").string() : "";
        Outcome run = Szybki(command + threads + setup.string() + target);
        const std::string what = std::string(c.what) + ": " + command + threads;
        EXPECT_EQ(run.exitCode, c.exitCode) << what << run.err;
        if (!serial) {
          serial = run;
          serialTree = Tree(dir / "target");
        }
        EXPECT_EQ(run.out, serial->out) << what;
        EXPECT_EQ(run.err, serial->err) << what;
        if (!target.empty()) {
          EXPECT_EQ(Tree(dir / "target"), serialTree) << what;
        }
      }
      if (!std::string(command).starts_with("extract") || c.exitCode != 0) continue;
      EXPECT_EQ(serialTree["dane/duzy.txt"], entries[1].content) << c.what;
    }
  }
}

// Bytes that do not pack: a block larger than they are, of at least `n` bytes.
std::string NoisyContent(size_t n) {
  std::string bytes(n, '\0');
  uint64_t x = 88172645463325252u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  return bytes;
}

// The larger blocks' packed CRC-32s are checked on the command's threads (a large one in pieces)
// once every record is read, the small ones in turn: every reading command answers as on one
// thread, with the first damaged entry in archive order and the entries before it, wherever the
// damage is (a large block's first byte, a later piece of it, its last byte, the file cut inside
// it, a small block after a damaged large one, a small one before a damaged larger one).
TEST_F(ReadCommandsTest, BlocksCheckedOnThreadsAnswerAsOnOneThread) {
  const std::vector<testing::FixtureEntry> entries = {{"a.txt", "przed"},
                                                      {"duzy.bin", NoisyContent(5 << 20)},
                                                      {"b.txt", "po"},
                                                      {"sredni.bin", NoisyContent(200 << 10)}};
  const std::vector<uint8_t> sound = testing::MakeEncodedInstaller(entries, PayloadOffset);
  MemoryInputFile file(sound);
  Result<ArchiveIndex> index = ScanArchive(file, PayloadOffset, "");
  ASSERT_TRUE(index);
  ASSERT_GE(index->entries[1].packedSize, 5 << 20);  // several pieces
  const auto block = [&](size_t entry, int64_t offset) {
    return static_cast<size_t>(index->entries[entry].BlockOffset() + offset);
  };
  const int32_t large = index->entries[1].packedSize;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* message;  // in the error, or nullptr when sound
  };
  const Case cases[] = {
      {"sound", [](std::vector<uint8_t>&) {}, nullptr},
      {"a large block's first byte", [&](std::vector<uint8_t>& b) { b[block(1, 0)] ^= 1; },
       "entry 2 \"duzy.bin\": the packed data does not match its integrity tag"},
      {"a later piece", [&](std::vector<uint8_t>& b) { b[block(1, large - (3 << 20) + 7)] ^= 0x80; },
       "entry 2 \"duzy.bin\": the packed data does not match its integrity tag"},
      {"its last byte", [&](std::vector<uint8_t>& b) { b[block(1, large - 1)] ^= 4; },
       "entry 2 \"duzy.bin\": the packed data does not match its integrity tag"},
      {"cut inside it", [&](std::vector<uint8_t>& b) { b.resize(block(1, large / 2)); },
       "entry 2 \"duzy.bin\": the file ends inside its packed block"},
      {"a small block after a damaged large one",
       [&](std::vector<uint8_t>& b) {
         b[block(1, 100)] ^= 2;
         b[block(2, 4)] ^= 2;
       },
       "entry 2 \"duzy.bin\": the packed data does not match its integrity tag"},
      {"a small block before a damaged larger one",
       [&](std::vector<uint8_t>& b) {
         b[block(2, 4)] ^= 2;
         b[block(3, 100)] ^= 2;
       },
       "entry 3 \"b.txt\": the packed data does not match its integrity tag"},
      {"the last block", [&](std::vector<uint8_t>& b) { b[block(3, 100)] ^= 2; },
       "entry 4 \"sredni.bin\": the packed data does not match its integrity tag"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = sound;
    c.change(bytes);
    const fs::path setup = Installer(bytes);
    for (const char* command : {"verify ", "list ", "extract "}) {
      std::optional<Outcome> serial;
      // list has no --threads: it checks on every thread, and says what verify says.
      const bool list = command == std::string("list ");
      for (const std::string& threads :
           list ? std::vector<std::string>{""} : std::vector<std::string>{"--threads 1 ", "--threads 4 ", ""}) {
        fs::remove_all(dir / "target");
        const std::string target = command == std::string("extract ") ? " " + (dir / "target").string() : "";
        Outcome run = Szybki(command + threads + setup.string() + target);
        const std::string what = std::string(c.what) + ": " + command + threads;
        EXPECT_EQ(run.exitCode, c.message ? 1 : 0) << what << run.err;
        if (c.message) {
          EXPECT_NE(run.err.find(c.message), std::string::npos) << what << run.err;
        }
        if (!serial) serial = run;
        EXPECT_EQ(run.out, serial->out) << what;
        EXPECT_EQ(run.err, serial->err) << what;
      }
    }
  }
}

// --threads takes a whole number of at least 1; anything else is a usage error.
TEST_F(ReadCommandsTest, ThreadsMustBeAPositiveNumber) {
  const fs::path setup = Installer(testing::MakeInstaller({{"a.txt", "abc"}}, PayloadOffset));
  for (const char* value : {"0", "-1", "-8", "x", "1.5", ""}) {
    for (const std::string& command :
         {"verify " + setup.string(), "extract " + setup.string() + " " + (dir / "t").string()}) {
      Outcome run = Szybki(command + " --threads '" + value + "'");
      EXPECT_EQ(run.exitCode, 2) << command << " --threads " << value << ": " << run.err;
      EXPECT_NE(run.err.find("--threads"), std::string::npos) << value << ": " << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "t"));
  EXPECT_EQ(Szybki("verify --threads 2 " + setup.string()).exitCode, 0);
}

TEST_F(ReadCommandsTest, AnUnknownCommandIsNamed) {
  Outcome run = Szybki("frob setup.exe");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "szybki: unknown command \"frob\"; the commands are init, pack, list, verify, extract and to-lzh "
            "(szybki --help)\n");
}

}  // namespace
}  // namespace szybki
