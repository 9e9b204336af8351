// What the builder writes, read back by the payload reader: an installer encoded and tagged as
// `szybki pack` writes it, damaged one byte at a time. It needs the encoder, so it lives with the
// builder's tests rather than the reader's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "extract/payload_reader.h"
#include "platform/file_system.h"
#include "testing/encoded_installer.h"
#include "testing/memory_file_system.h"

namespace szybki {
namespace {

using testing::FixtureEntry;
using testing::MemoryFileSystem;

constexpr int32_t Stub = 64;

constexpr auto& P = testing::RootedPath;

class PayloadReaderTest : public ::testing::Test {
 protected:
  Result<bool> Extract(const std::vector<uint8_t>& installer, const std::string& target) {
    fs.AddFile(exe, installer);
    filesBefore = fs.Files();
    foldersBefore = fs.Folders();
    return ExtractPayload(ExtractEnvironment{fs, exe, pump}, Stub, target, "", label);
  }

  std::string Content(const std::string& path) {
    const std::vector<uint8_t>* bytes = fs.File(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
  }

  MemoryFileSystem fs;
  std::string exe = P("inst/setup.exe");
  SilentStatusLabel label;
  NoMessagePump pump;
  std::set<std::string> filesBefore;
  std::set<std::string> foldersBefore;
};

// Every single-byte change of a small installer as `szybki pack` writes it (encoded, every entry
// checked: by its tag, or by the integrity table for the 72-byte name) is either refused before
// anything is written, or leaves the extracted files exactly as they were.
TEST_F(PayloadReaderTest, EverySingleByteChangeIsCaughtBeforeWritingOrChangesNothing) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Linia " + std::to_string(i * 7919 % 1000) + " instalatora\r\n";
  std::string binary;
  for (int i = 0; i < 300; ++i) binary += static_cast<char>((i * i * 31 + i / 7) & 0xFF);
  const std::vector<FixtureEntry> files{{"KESTRIX.EXE", binary},
                                        {"data\\czytaj.txt", text},
                                        {"data\\pusty", ""},
                                        {"data\\" + std::string(63, 'd') + ".txt", text + "long"}};
  const auto good = testing::MakeEncodedInstaller(files, Stub);
  ASSERT_FALSE(good.empty());
  int caught = 0;
  for (size_t at = Stub; at < good.size(); ++at) {
    for (const uint8_t change : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      fs = MemoryFileSystem();
      fs.AddFolder(P("inst"));
      auto installer = good;
      installer[at] ^= change;
      Result<bool> result = Extract(installer, P("dest"));
      if (!result.has_value() || !*result) {
        ++caught;
        EXPECT_EQ(fs.Files(), filesBefore) << "byte " << at << " ^ " << int(change);
        EXPECT_EQ(fs.Folders(), foldersBefore) << "byte " << at << " ^ " << int(change);
        continue;
      }
      for (const FixtureEntry& file : files) {
        std::string path = "dest/" + file.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(Content(P(path)), file.content) << "byte " << at << " ^ " << int(change);
      }
      EXPECT_EQ(fs.Files().size(), files.size() + 1) << "byte " << at << " ^ " << int(change);
    }
  }
  EXPECT_GT(caught, 0);
}

}  // namespace
}  // namespace szybki
