/*
 * Checks the archive reader against bytes that jlha produced. Three small arrays hold the same
 * one-file archive at different header levels, so one set of expected fields serves them all. The
 * damage table alters a copy of one array, repairs the checksum or CRC where that check would
 * otherwise fail first, and expects a Damaged error with a particular message. Outside Windows,
 * the last test also runs jlha itself, which must be on the command path.
 */
#include "pack/lha/lha_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "pack/lha/crc16.h"
#include "platform/memory_input_file.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

// jlha's archives of one stored file, dir/hi.txt = "hi\n", at header levels 0, 1 and 2.
const Bytes Level0 = {0x20, 0x4e, 0x2d, 0x6c, 0x68, 0x30, 0x2d, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00,
                      0x00, 0x00, 0x82, 0x18, 0x22, 0x50, 0x20, 0x00, 0x0a, 0x64, 0x69, 0x72, 0x5c,
                      0x68, 0x69, 0x2e, 0x74, 0x78, 0x74, 0x2f, 0x8b, 0x68, 0x69, 0x0a, 0x00};
const Bytes Level1 = {0x1f, 0xc1, 0x2d, 0x6c, 0x68, 0x30, 0x2d, 0x0f, 0x00, 0x00, 0x00, 0x03, 0x00,
                      0x00, 0x00, 0x82, 0x18, 0x22, 0x50, 0x20, 0x01, 0x06, 0x68, 0x69, 0x2e, 0x74,
                      0x78, 0x74, 0x2f, 0x8b, 0x00, 0x05, 0x00, 0x00, 0x7f, 0x61, 0x07, 0x00, 0x02,
                      0x64, 0x69, 0x72, 0xff, 0x00, 0x00, 0x68, 0x69, 0x0a, 0x00};
const Bytes Level2 = {0x2f, 0x00, 0x2d, 0x6c, 0x68, 0x30, 0x2d, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00,
                      0x00, 0x00, 0xa5, 0x5d, 0x0d, 0x5e, 0x20, 0x02, 0x2f, 0x8b, 0x00, 0x05, 0x00,
                      0x00, 0x46, 0x96, 0x09, 0x00, 0x01, 0x68, 0x69, 0x2e, 0x74, 0x78, 0x74, 0x07,
                      0x00, 0x02, 0x64, 0x69, 0x72, 0xff, 0x00, 0x00, 0x68, 0x69, 0x0a, 0x00};
// Where the level-2 archive's header CRC field sits, and where its header ends.
constexpr size_t Level2CrcField = 27, Level2HeaderEnd = 47;

// The file object ends with this call. A member carries only offsets and sizes, so a test that
// wants packed bytes opens its own MemoryInputFile over the same array.
Result<std::vector<LhaMember>> Read(const Bytes& bytes) {
  MemoryInputFile file(bytes);
  return ReadLhaArchive(file, "x.lzh");
}

TEST(LhaReader, ReadsEveryHeaderLevel) {
  struct Case {
    const Bytes& archive;
    int level;
    int64_t dataOffset;
  };
  // Each offset counts everything before the three data bytes. At level 1 the base header is 0x1f
  // + 2 = 33 bytes and the extended headers add 5 + 7, which gives 45.
  for (const Case& c : {Case{Level0, 0, 34}, Case{Level1, 1, 45}, Case{Level2, 2, 47}}) {
    auto members = Read(c.archive);
    ASSERT_TRUE(members) << members.error().message;
    ASSERT_EQ(members->size(), 1u);
    const LhaMember& m = members->front();
    EXPECT_EQ(m.name, "dir\\hi.txt");
    EXPECT_EQ(m.method, "-lh0-");
    EXPECT_EQ(m.headerLevel, c.level);
    EXPECT_EQ(m.dataOffset, c.dataOffset);
    // Holds at level 1 too, where the size stored at byte 7 is 15: 12 bytes of extended headers
    // plus 3 of data. The reader has to take the former off.
    EXPECT_EQ(m.packedSize, 3);
    EXPECT_EQ(m.originalSize, 3);
    EXPECT_EQ(m.crc, 0x8b2f);
    MemoryInputFile file(c.archive);
    EXPECT_EQ(ReadLhaMemberData(file, m).value(), (Bytes{'h', 'i', '\n'}));
  }
}

// Byte 0 counts the header bytes after the first two, so the sum covers 2 up to b[0] + 1 and wraps
// at 256. For Level0 that is bytes 2 to 33. Call it after the damage, with b[0] intact. It suits
// levels 0 and 1 only, as level 2 uses these two bytes for its header size.
void FixChecksum(Bytes& b) {
  uint8_t sum = 0;
  for (size_t i = 2; i < size_t{b[0]} + 2u; ++i) sum = static_cast<uint8_t>(sum + b[i]);
  b[1] = sum;
}

// The CRC covers its own field counted as zero, so the field is cleared before the sum is taken,
// then stored low byte first. end is exclusive and must take in the whole header.
void FixHeaderCrc(Bytes& b, size_t field, size_t end) {
  b[field] = b[field + 1] = 0;
  uint16_t crc = Crc16(std::span(b).first(end));
  b[field] = static_cast<uint8_t>(crc);
  b[field + 1] = static_cast<uint8_t>(crc >> 8);
}

TEST(LhaReader, RefusesDamagedHeaders) {
  struct Case {
    const char* fault;
    const Bytes& archive;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  // Cases that leave a stale checksum or CRC also pin the order of checks: the method id, level
  // and header size must be refused before the checksum is compared, and a level-2 extended header
  // running too far before the CRC is.
  const Case cases[] = {
      {"checksum", Level0, [](Bytes& b) { b[1] ^= 1; }, "header checksum does not match"},
      {"name past header", Level0,
       [](Bytes& b) {
         // With the name starting at byte 22, a length of 40 reaches 62, well past the header's
         // end at 34.
         b[21] = 40;
         FixChecksum(b);
       },
       "name runs past the header"},
      {"header cut short", Level0, [](Bytes& b) { b.resize(10); }, "cut short"},
      {"header size tiny", Level0, [](Bytes& b) { b[0] = 5; }, "below the fixed part"},
      {"data past end", Level0,
       [](Bytes& b) {
         // Only 4 bytes follow the header, the data and the end byte, so 34 + 9 passes the file's
         // 38 bytes.
         b[7] = 9;
         FixChecksum(b);
       },
       "packed data runs past the end"},
      {"level 3", Level0, [](Bytes& b) { b[20] = 3; }, "header level 3 is not supported"},
      {"no method", Level0, [](Bytes& b) { b[2] = 'x'; }, "not an LHA header"},
      {"ext size 2", Level1,
       [](Bytes& b) {
         b[31] = 2;
         FixChecksum(b);
       },
       "shorter than 3 bytes"},
      {"skip below ext", Level1,
       [](Bytes& b) {
         // 5 is less than the 12 bytes of extended headers that this size must include.
         b[7] = 5;
         FixChecksum(b);
       },
       "longer than the member"},
      {"level-1 CRC", Level1,
       [](Bytes& b) {
         // Changes a letter of the file name. With the checksum repaired, only the header CRC can
         // still notice.
         b[23] ^= 1;
         FixChecksum(b);
       },
       "header CRC does not match"},
      {"ext chain cut", Level1, [](Bytes& b) { b.resize(36); }, "cut short"},
      {"level-2 size", Level2, [](Bytes& b) { b[0] = 10; }, "below the fixed part"},
      {"ext past header", Level2, [](Bytes& b) { b[24] = 0x40; }, "runs past the header"},
      {"level-2 CRC", Level2, [](Bytes& b) { b[33] ^= 1; }, "header CRC does not match"},
      {"64-bit sizes", Level2,
       [](Bytes& b) {
         // Turns the file-name header's type byte into another type. The CRC is redone so that the
         // type itself is what gets refused.
         b[31] = 0x42;
         FixHeaderCrc(b, Level2CrcField, Level2HeaderEnd);
       },
       "64-bit sizes"},
      {"level-2 cut", Level2, [](Bytes& b) { b.resize(40); }, "cut short"},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.archive;
    c.damage(bytes);
    auto members = Read(bytes);
    ASSERT_FALSE(members) << c.fault;
    EXPECT_EQ(members.error().kind, ErrorKind::Damaged) << c.fault;
    EXPECT_NE(members.error().message.find(c.message), std::string::npos) << c.fault << ": " << members.error().message;
    // rfind from position 0 can match only at the start, so this asks for a prefix.
    EXPECT_EQ(members.error().message.rfind("x.lzh: ", 0), 0u) << c.fault << ": " << members.error().message;
  }
}

TEST(LhaReader, EndsAtZeroByteOrEndOfFile) {
  // Drops the closing zero byte, leaving the file to end right after the member's data.
  Bytes withoutEnd(Level2.begin(), Level2.end() - 1);
  EXPECT_EQ(Read(withoutEnd).value().size(), 1u);
  EXPECT_EQ(Read({}).value().size(), 0u);
}

#ifndef _WIN32
// Peer: jlha's own archives of compressed, stored and empty files, folders included.
TEST(LhaReader, ReadsJlhaArchivesOfEveryLevel) {
  testing::ScratchFolder scratch;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"GPL-3", testing::CorpusPrefix("GPL-3", 20000)},
      {"bin/notepad.exe", testing::CorpusPrefix("notepad.exe", 30000)},
      {"bin/deep/empty", {}},
      {"tiny", {'x'}},
  };
  for (const auto& [name, bytes] : files) testing::WriteWholeFile(scratch / ("in/" + name), bytes);
  for (int level = 0; level <= 2; ++level) {
    std::string archive = (scratch / ("l" + std::to_string(level) + ".lzh")).string();
    ASSERT_EQ(testing::Run("cd " + (scratch / "in").string() + " && jlha a" + std::to_string(level) + " " + archive +
                           " GPL-3 bin/notepad.exe bin/deep/empty tiny"),
              0);
    Bytes bytes = testing::ReadWholeFile(archive);
    MemoryInputFile file(bytes);
    auto members = ReadLhaArchive(file, archive);
    ASSERT_TRUE(members) << members.error().message;
    ASSERT_EQ(members->size(), files.size()) << "level " << level;
    // Pairs by position, so files must list the names in the same order as the jlha command line.
    for (size_t i = 0; i < files.size(); ++i) {
      const LhaMember& m = (*members)[i];
      std::string expected = files[i].first;
      std::replace(expected.begin(), expected.end(), '/', '\\');
      EXPECT_EQ(m.name, expected) << "level " << level;
      EXPECT_EQ(m.originalSize, static_cast<int64_t>(files[i].second.size())) << m.name;
      EXPECT_EQ(m.crc, Crc16(files[i].second)) << m.name;
      // jlha may store a file instead of compressing it. Contents are compared only for stored
      // members, since nothing here decodes -lh5-.
      EXPECT_TRUE(m.method == "-lh5-" || m.method == "-lh0-") << m.name << " " << m.method;
      if (m.method == "-lh0-") {
        EXPECT_EQ(ReadLhaMemberData(file, m).value(), files[i].second) << m.name;
      }
    }
    // Makes sure a compressed member was really covered, not just stored ones.
    EXPECT_EQ((*members)[0].method, "-lh5-");
  }
}
#endif

}  // namespace
}  // namespace szybki
