/*
 * Checks the archive writer from two sides. First our own reader must return the fields and bytes
 * that went in. Then, outside Windows, lhasa and 7-Zip must accept an archive that mixes stored
 * members with -lh5- data taken from a jlha archive, and 7-Zip's extracted files must equal the
 * sources.
 */
#include "pack/lha/lha_writer.h"

#include <gtest/gtest.h>

#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "pack/lha/lha_reader.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

struct Content {
  std::string name;
  Bytes bytes;
};

// The result's packed span points into c.bytes, so c must outlive the member and stay unchanged
// until it is written.
LhaOutputMember Stored(const Content& c) {
  return {c.name, lha::MethodLh0, c.bytes, static_cast<uint32_t>(c.bytes.size()), Crc16(c.bytes)};
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
Bytes WriteArchive(const std::vector<LhaOutputMember>& members) {
  MemoryStream out;
  LhaWriter writer(out);
  for (const LhaOutputMember& m : members) EXPECT_TRUE(writer.Add(m));
  EXPECT_TRUE(writer.Finish());
  return out.Bytes();
}

// A 222-character name makes the header exactly 256 bytes long, the case that needs padding.
const std::vector<Content> Contents = {
    {"a.txt", {'h', 'i', '\n'}},
    {"sub\\deeper\\b.bin", Bytes(300, 0xAB)},
    {"empty", {}},
    {std::string(222, 'n'), {'x'}},
};

TEST(LhaWriter, OurReaderReadsBackEveryField) {
  std::vector<LhaOutputMember> members;
  for (const Content& c : Contents) members.push_back(Stored(c));
  Bytes archive = WriteArchive(members);
  MemoryInputFile file(archive);
  auto read = ReadLhaArchive(file, "ours.lzh");
  ASSERT_TRUE(read) << read.error().message;
  // The long name's header takes 26 + 5 + 225 = 256 bytes, whose low size byte of 0 would read as
  // the archive's end. Without the writer's extra header that last member would be missing from
  // this count.
  ASSERT_EQ(read->size(), Contents.size());
  for (size_t i = 0; i < Contents.size(); ++i) {
    const LhaMember& m = (*read)[i];
    EXPECT_EQ(m.name, Contents[i].name);
    EXPECT_EQ(m.headerLevel, 2);
    EXPECT_EQ(m.method, "-lh0-");
    EXPECT_EQ(m.crc, Crc16(Contents[i].bytes));
    EXPECT_EQ(ReadLhaMemberData(file, m).value(), Contents[i].bytes);
  }
}

#ifndef _WIN32
// Peers: -lh5- members lifted verbatim out of jlha's archive and stored members of our own must
// pass lhasa's and 7-Zip's tests and extract bit-exact.
TEST(LhaWriter, PeersTestAndExtractBitExact) {
  testing::ScratchFolder scratch;
  std::vector<Content> contents = Contents;
  contents.push_back({"GPL-3", testing::CorpusPrefix("GPL-3", 30000)});
  contents.push_back({"bin\\notepad.exe", testing::CorpusPrefix("notepad.exe", 60000)});
  // Indexes 4 and 5 are the two files just appended, so they depend on Contents having four
  // entries.
  testing::WriteWholeFile(scratch / "in/GPL-3", contents[4].bytes);
  testing::WriteWholeFile(scratch / "in/notepad.exe", contents[5].bytes);
  ASSERT_EQ(testing::Run("cd " + (scratch / "in").string() + " && jlha ao5 ../j.lzh GPL-3 notepad.exe"), 0);
  Bytes jlha = testing::ReadWholeFile(scratch / "j.lzh");
  MemoryInputFile jlhaFile(jlha);
  auto lifted = ReadLhaArchive(jlhaFile, "j.lzh").value();
  // Owns the lifted bytes that the members' spans point to, so it has to live until WriteArchive
  // has run.
  std::vector<Bytes> packed;
  for (const LhaMember& m : lifted) packed.push_back(ReadLhaMemberData(jlhaFile, m).value());

  std::vector<LhaOutputMember> members;
  for (size_t i = 0; i < Contents.size(); ++i) members.push_back(Stored(contents[i]));
  for (size_t i = 0; i < lifted.size(); ++i) {
    ASSERT_EQ(lifted[i].method, "-lh5-");
    // Lifted members follow the stored ones, in the order given to jlha. The name comes from here,
    // so notepad.exe lands under bin although jlha packed it without a folder.
    const Content& c = contents[Contents.size() + i];
    members.push_back({c.name, lha::MethodLh5, packed[i], static_cast<uint32_t>(c.bytes.size()), lifted[i].crc});
  }
  std::string archive = (scratch / "ours.lzh").string();
  testing::WriteWholeFile(archive, WriteArchive(members));

  EXPECT_EQ(testing::Run("lhasa -t " + archive), 0);
  EXPECT_EQ(testing::Run("7z t " + archive), 0);
  ASSERT_EQ(testing::Run("cd " + scratch.path().string() + " && mkdir out && cd out && 7z x ../ours.lzh"), 0);
  for (const Content& c : contents) {
    std::string path = c.name;
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(testing::ReadWholeFile(scratch / ("out/" + path)), c.bytes) << c.name.substr(0, 20);
    // Proves that the empty member was created as a file, which comparing zero bytes might not
    // show.
    EXPECT_TRUE(std::filesystem::exists(scratch / ("out/" + path))) << c.name.substr(0, 20);
  }
}
#endif

}  // namespace
}  // namespace szybki
