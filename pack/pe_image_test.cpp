// The PE header's checksum and certificate table, against a plain word-by-word reference and on
// hand-made images.
#include "pack/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"
#include "testing/memory_file_system.h"

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

// These come to 216 and 280: the certificate entry is the fifth directory, 4 * 8 bytes into the
// table. An image therefore needs at least 288 bytes.
constexpr size_t PeAt = 0x80, ChecksumAt = PeAt + 24 + 64, CertificateAt = PeAt + 24 + 96 + 32;

// The least PE32 image: MZ, the PE signature, an optional header with 16 directories, filler.
Bytes Image(size_t size) {
  Bytes image(size);
  // The filler also covers the checksum field, so a sum that wrongly counted the old field would
  // show up in the comparison.
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  image[0] = 'M';
  image[1] = 'Z';
  PutLe32(image.data() + 0x3C, PeAt);
  std::memcpy(image.data() + PeAt, "PE\0\0", 4);
  PutLe16(image.data() + PeAt + 24, 0x10B);
  PutLe32(image.data() + PeAt + 24 + 92, 16);
  // Clears the filler from the entry; otherwise the image would seem to have a certificate table.
  PutLe32(image.data() + CertificateAt, 0);
  PutLe32(image.data() + CertificateAt + 4, 0);
  return image;
}

// The checksum as it is usually written down: 16-bit words, the carry folded in after each.
uint32_t ReferenceChecksum(const Bytes& image) {
  uint32_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    // Skipping two whole words works because ChecksumAt is even.
    if (i == ChecksumAt || i == ChecksumAt + 2) continue;
    // In a file of odd length the last byte counts as a word with a zero high half.
    sum += image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return ((sum & 0xFFFF) + (sum >> 16)) + static_cast<uint32_t>(image.size());
}

// What a signing tool does: zeros up to 8 bytes, the table, its entry, a new checksum.
Bytes Signed(Bytes image) {
  // 2045 bytes grow to 2048, while 2048 stay as they are. The entry is written before the table is
  // appended, so that it holds the table's start.
  image.resize((image.size() + 7) / 8 * 8, 0);
  PutLe32(image.data() + CertificateAt, static_cast<uint32_t>(image.size()));
  PutLe32(image.data() + CertificateAt + 4, 16);
  image.insert(image.end(), 16, 0xCE);
  // Not the true checksum: SameProgramUnsigned has to accept the image whatever this field holds.
  PutLe32(image.data() + ChecksumAt, 0x1234);
  return image;
}

TEST(PeImage, ChecksumIsTheWordSumPlusTheSize) {
  // The odd sizes end in half a word, and 70001 is more than the 64 KB that CheckPeFile reads at a
  // time.
  for (size_t size : {size_t{1024}, size_t{1025}, size_t{70001}}) {
    Bytes image = Image(size);
    ASSERT_TRUE(SetPeChecksum(image, "image"));
    EXPECT_EQ(GetLe32(image.data() + ChecksumAt), ReferenceChecksum(image)) << size;
    MemoryInputFile file(image);
    EXPECT_TRUE(CheckPeFile(file, "image")) << size;
    // Flipping this bit moves the word sum by 1 or 256. Neither is a multiple of 0xFFFF, so the
    // folded sum must change.
    image[size - 1] ^= 1;
    MemoryInputFile changed(image);
    Status wrong = CheckPeFile(changed, "image");
    ASSERT_FALSE(wrong) << size;
    EXPECT_NE(wrong.error().message.find("PE checksum is wrong"), std::string::npos);
  }
}

// Pieces written in order and records filled in later (over zeros) sum as the whole file does.
TEST(PeImage, ChecksumWhileWritingMatchesTheWholeFile) {
  Bytes image = Image(5001);
  PutLe32(image.data() + ChecksumAt, 0);
  testing::MemoryFileSystem fs;
  const std::string path = testing::RootedPath("out/x.exe");
  fs.AddFolder(testing::RootedPath("out"));
  const Bytes zeros(100, 0);
  ASSERT_TRUE(WriteFileAtomically(fs, path, [&](OutputFile& out) -> Status {
    PeChecksumOutputFile sum(out, ChecksumAt);
    Status s = sum.Write(image.data(), 3000);
    // Bytes 3000 to 3099 go out as zeros and are filled in after the tail, 3100 + 1901 = 5001, has
    // been written.
    if (s) s = sum.Write(zeros.data(), 100);
    if (s) s = sum.Write(image.data() + 3100, 1901);
    if (s) s = sum.WriteAt(3000, image.data() + 3000, 100);
    return s ? sum.Finish(ChecksumAt) : s;
  }));
  // The expected file gets its checksum by the in-memory route, so the comparison covers both the
  // bytes and the two ways of summing.
  ASSERT_TRUE(SetPeChecksum(image, "image"));
  EXPECT_TRUE(*fs.File(path) == image);
}

TEST(PeImage, TheSameProgramSignedOrNot) {
  const Bytes ours = Image(2048);
  Bytes changed = Signed(ours);
  changed[1500] ^= 1;
  Bytes padded = Signed(Image(2045));
  Bytes dirtyPadding = padded;
  // Offsets 2045 to 2047 are the padding, so this spoils its middle byte and leaves the program
  // itself intact.
  dirtyPadding[2046] = 1;
  struct Case {
    const char* what;
    Bytes image;
    Bytes ours;
    bool same;
  };
  const Case cases[] = {
      {"as built", ours, ours, true},
      {"signed", Signed(ours), ours, true},
      {"signed after padding", padded, Image(2045), true},
      {"padding not zeros", dirtyPadding, Image(2045), false},
      {"a byte changed", changed, ours, false},
      {"shorter", Image(2000), ours, false},
  };
  for (const Case& c : cases) {
    Result<bool> same = SameProgramUnsigned(c.image, c.ours, c.what);
    ASSERT_TRUE(same) << c.what << ": " << same.error().message;
    EXPECT_EQ(*same, c.same) << c.what;
  }
}

TEST(PeImage, RefusesWhatIsNoPeFileOrHasATableOutsideIt) {
  Bytes outside = Signed(Image(2048));
  // The entry now claims a table far beyond the 2064 bytes of the file.
  PutLe32(outside.data() + CertificateAt, 7862120);
  Bytes noMz = Image(2048);
  noMz[0] = 'X';
  Bytes noPe = Image(2048);
  noPe[PeAt] = 'X';
  struct Case {
    Bytes image;
    const char* says;
  };
  for (const Case& c : {Case{outside, "certificate table"}, Case{noMz, "\"MZ\""}, Case{noPe, "\"PE\""}}) {
    Result<bool> same = SameProgramUnsigned(c.image, Image(2048), "image");
    ASSERT_FALSE(same) << c.says;
    EXPECT_NE(same.error().message.find(c.says), std::string::npos) << same.error().message;
  }
  MemoryInputFile file(outside);
  // The checksum is wrong here too; the expected message depends on CheckPeFile testing the table
  // first.
  Status checked = CheckPeFile(file, "image");
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().message.find("points outside the file"), std::string::npos) << checked.error().message;
}

}  // namespace
}  // namespace szybki
