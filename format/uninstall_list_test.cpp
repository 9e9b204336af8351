// The uninstall list: a round trip of every field, and every way a damaged list is refused
// without reading or allocating past its bounds.
#include "format/uninstall_list.h"

#include <gtest/gtest.h>

#include "format/crc32.h"
#include "platform/memory_input_file.h"

namespace szybki {
namespace {

// Covers both kinds of file entry, a non-ASCII name and the "" folder, which comes last as the
// outermost. The file without a known CRC must have crc 0, since the encoder writes 0 there and
// the round trip would otherwise differ.
UninstallList SampleList() {
  UninstallList list;
  list.root = UninstallRoot::LocalMachine;
  list.registryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
  list.title = "Vantorel";
  list.folder = "C:\\Program Files\\KESTRIX\\";
  list.createdAbove = 1;
  list.files = {{"KESTRIX.EXE", 1234, true, 0xDEADBEEF}, {"dane\\\xB1.txt", 0, false, 0}};
  list.folders = {"dane", ""};
  list.links = {{"C:\\users\\u\\Desktop\\Vantorel.pif", 500, 0x12345678}};
  return list;
}

std::vector<uint8_t> Encoded(const UninstallList& list) {
  Result<std::vector<uint8_t>> bytes = EncodeUninstallList(list);
  EXPECT_TRUE(bytes.has_value());
  // A fatal ASSERT cannot be used in a function that returns a value, so after a failed encode the
  // test goes on with an empty vector.
  return bytes.value_or(std::vector<uint8_t>());
}

// The CRC made right again after a forged change, so that the check behind it is reached.
void Reseal(std::vector<uint8_t>& bytes) {
  // Expects the CRC to be the last four bytes, with nothing appended after it.
  const size_t end = bytes.size() - 4;
  const uint32_t crc = Crc32Of(std::span<const uint8_t>(bytes).first(end));
  for (int i = 0; i < 4; ++i) bytes[end + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(UninstallList, RoundTripsEveryField) {
  const UninstallList list = SampleList();
  UninstallList back;
  Status decoded = DecodeUninstallList(Encoded(list), back);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(back, list);
  // A default list has empty texts and three counts of zero, so it checks that the loops may run
  // no times at all.
  UninstallList empty;
  ASSERT_TRUE(DecodeUninstallList(Encoded(UninstallList()), empty).has_value());
  EXPECT_EQ(empty, UninstallList());
}

// A list of an earlier installer (its magic's seventh byte 1) holds ANSI strings: it reads as it
// always did, and says so; a list is always written with UTF-8 strings, whatever the flag says.
TEST(UninstallList, AnEarlierInstallersListIsReadAndMarkedAnsi) {
  std::vector<uint8_t> earlier = Encoded(SampleList());
  EXPECT_TRUE(std::equal(UninstallListMagic.begin(), UninstallListMagic.end(), earlier.begin()));
  std::copy(UninstallListAnsiMagic.begin(), UninstallListAnsiMagic.end(), earlier.begin());
  Reseal(earlier);
  UninstallList back;
  ASSERT_TRUE(DecodeUninstallList(earlier, back).has_value());
  UninstallList expected = SampleList();
  expected.ansiTexts = true;
  EXPECT_EQ(back, expected);
  MemoryInputFile file(earlier);
  UninstallList read;
  EXPECT_EQ(ReadUninstallList(file, 0, read).value_or(false), true);
  EXPECT_TRUE(read.ansiTexts);
  EXPECT_EQ(Encoded(back), Encoded(SampleList()));
}

TEST(UninstallList, RefusesDamage) {
  const std::vector<uint8_t> good = Encoded(SampleList());
  struct Case {
    const char* title;
    std::vector<uint8_t> bytes;
  };
  auto changed = [&](size_t at, uint8_t to, bool reseal) {
    std::vector<uint8_t> b = good;
    b[at] = to;
    if (reseal) Reseal(b);
    return b;
  };
  // Drops the CRC and the last byte of the body, so the size in the header claims more than is
  // left.
  std::vector<uint8_t> cut(good.begin(), good.end() - 5);
  std::vector<uint8_t> huge = good;
  // The size becomes 0x7FFFFFFF, far over MaxListBody. No reseal is needed, as the bound is
  // checked before the CRC.
  huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
  // The file count (after root, three texts and createdAbove) forged to a billion, CRC resealed.
  const size_t countAt =
      12 + 1 + (2 + SampleList().registryKey.size()) + (2 + 8) + (2 + SampleList().folder.size()) + 1;
  // Sets the count's top byte, turning 2 into 0x40000002, which ListReader::Count must refuse.
  std::vector<uint8_t> manyFiles = changed(countAt + 3, 0x40, true);
  const Case cases[] = {
      {"another magic", changed(0, 'X', false)},
      {"a flipped bit in the body", changed(20, good[20] ^ 1, false)},
      {"cut short", cut},
      {"a body size beyond the bound", huge},
      {"a registry root that is none", changed(12, 2, true)},
      {"a file count larger than the body could hold", manyFiles},
      {"only the magic", std::vector<uint8_t>(UninstallListMagic.begin(), UninstallListMagic.end())},
  };
  for (const Case& c : cases) {
    UninstallList list;
    Status decoded = DecodeUninstallList(c.bytes, list);
    ASSERT_FALSE(decoded.has_value()) << c.title;
    EXPECT_EQ(decoded.error().kind, ErrorKind::Damaged) << c.title;
  }
}

TEST(UninstallList, RefusesBytesLeftInTheBody) {
  std::vector<uint8_t> bytes = Encoded(SampleList());
  bytes.insert(bytes.end() - 4, 0);
  // Only the low byte is raised, with no carry: the sample's body is 205 bytes, so it becomes 206.
  // A sample whose size ends in 0xFF would need the next byte raised as well.
  bytes[8] = static_cast<uint8_t>(bytes[8] + 1);  // the body size grown by the byte
  Reseal(bytes);
  UninstallList list;
  EXPECT_FALSE(DecodeUninstallList(bytes, list).has_value());
}

TEST(UninstallList, RefusesTextsTooLongToWrite) {
  UninstallList list = SampleList();
  list.files[0].name.assign(MaxListText + 1, 'a');
  Result<std::vector<uint8_t>> bytes = EncodeUninstallList(list);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().kind, ErrorKind::Unsupported);
}

TEST(UninstallList, IsFoundOnlyWhereItsMagicIs) {
  std::vector<uint8_t> file(100, 0xAD);  // the stub's bytes, then the list
  const std::vector<uint8_t> list = Encoded(SampleList());
  file.insert(file.end(), list.begin(), list.end());
  file.insert(file.end(), {1, 2, 3});  // a signature appended later is ignored
  MemoryInputFile input(file);
  UninstallList read;
  Result<bool> found = ReadUninstallList(input, 100, read);
  ASSERT_TRUE(found.has_value() && *found);
  EXPECT_EQ(read, SampleList());
  UninstallList none;
  // Offset 0 holds filler and no magic, so the call succeeds and answers false.
  Result<bool> notThere = ReadUninstallList(input, 0, none);
  ASSERT_TRUE(notThere.has_value());
  EXPECT_FALSE(*notThere);
  // Removes the 3 trailing bytes, the CRC and the last 3 bytes of the body. The magic is still
  // there, so the result must be an error, not false.
  const std::vector<uint8_t> cutBytes(file.begin(), file.end() - 10);
  MemoryInputFile cut(cutBytes);
  UninstallList partial;
  EXPECT_FALSE(ReadUninstallList(cut, 100, partial).has_value());
}

}  // namespace
}  // namespace szybki
