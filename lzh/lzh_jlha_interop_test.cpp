// The decoder against a peer: jlha (run as a black box) packs files of the shared corpus with
// -lh5-, and every -lh5- member of its archive must decode to the original file. It fails where
// jlha or the corpus is missing; jlha runs on the Linux host only, so the Windows build has no
// such test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzh/lzh_decoder.h"
#include "platform/bytes.h"
#include "testing/recording_output.h"
#include "testing/test_support.h"

namespace szybki::testing {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Member {
  std::string method;
  Bytes stream;
  uint32_t originalSize;
};

// Just enough of the LHA container to find each member's method, sizes and packed bytes:
// level 0 and 1 headers start with their size in one byte, level 2 with their size in two;
// level 1 also counts its extended headers in the packed size.
std::vector<Member> Members(const Bytes& archive) {
  std::vector<Member> members;
  size_t at = 0;
  while (at + 22 <= archive.size() && archive[at] != 0) {
    const uint8_t* h = archive.data() + at;
    int level = h[20];
    size_t data = level == 2 ? at + GetLe16(h) : at + 2 + h[0];
    uint32_t packed = GetLe32(h + 7);
    if (level == 1) {
      for (size_t next = GetLe16(archive.data() + data - 2); next != 0; next = GetLe16(archive.data() + data - 2)) {
        data += next;
        packed -= static_cast<uint32_t>(next);
      }
    }
    if (data + packed > archive.size()) break;
    members.push_back(
        {std::string(h + 2, h + 7),
         Bytes(archive.begin() + static_cast<long>(data), archive.begin() + static_cast<long>(data + packed)),
         GetLe32(h + 11)});
    at = data + packed;
  }
  return members;
}

TEST(LzhJlhaInterop, DecodesWhatJlhaPacked) {
  const fs::path corpus = CorpusFolder();
  const std::vector<std::string> names{"GPL-3", "notepad.exe", "copyrights.txt"};
  ASSERT_TRUE(fs::exists("/usr/bin/jlha")) << "jlha is missing (scripts/bootstrap installs jlha-utils)";
  for (const std::string& name : names)
    ASSERT_TRUE(fs::exists(corpus / name)) << "corpus file missing: " << (corpus / name).string();

  ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  std::string command = "cd '" + dir.string() + "' && jlha ao5 peer.lzh";
  for (const std::string& name : names) {
    fs::copy_file(corpus / name, dir / name);
    command += " '" + name + "'";
  }
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;

  std::vector<Member> members = Members(ReadFile(dir / "peer.lzh"));
  ASSERT_EQ(members.size(), names.size());
  int lh5 = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].method != "-lh5-") continue;
    ++lh5;
    Bytes block(4);
    PutLe32(block.data(), members[i].originalSize);
    block.insert(block.end(), members[i].stream.begin(), members[i].stream.end());
    MemoryStream in;
    ASSERT_TRUE(in.Write(block.data(), static_cast<int32_t>(block.size())));
    in.SetPosition(0);
    RecordingOutput out;
    Status status = LzhDecodeStream(in, out);
    ASSERT_TRUE(status) << names[i] << ": " << status.error().message;
    EXPECT_TRUE(out.Bytes() == ReadFile(dir / names[i])) << names[i];
  }
  EXPECT_GT(lh5, 0);
}

#endif  // !_WIN32

}  // namespace
}  // namespace szybki::testing
