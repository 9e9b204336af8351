// The resource section rewritten: read back as written, the base relocations moved behind it, the
// header's sizes following; and the version resource's blocks as Windows lays them out.
#include "pack/pe_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pack/version_resource.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

// The 4-byte PE signature and the 20-byte file header put the optional header at 0x98. In a PE32
// header the data directories start 96 bytes in, and sixteen of them at 8 bytes each fill it up to
// 224, so the section table starts at 0x178.
constexpr size_t PeAt = 0x80, Optional = PeAt + 24, Directories = Optional + 96, Sections = Optional + 224;
constexpr uint32_t RsrcVa = 0x1000, RelocVa = 0x2000;

// The image must still be zero here: the name is copied without a terminator, and the zeros behind
// it pad its 8-byte field. `size` is the size in memory; the size in the file is fixed at one
// 0x200 block.
void Section(Bytes& image, size_t index, std::string_view name, uint32_t va, uint32_t size, uint32_t raw) {
  uint8_t* s = image.data() + Sections + 40 * index;
  std::copy(name.begin(), name.end(), s);
  PutLe32(s + 8, size);
  PutLe32(s + 12, va);
  PutLe32(s + 16, 0x200);
  PutLe32(s + 20, raw);
}

// Headers, an empty resource directory at 0x400 and relocations at 0x600, as the stub's linker
// lays them out.
Bytes Image() {
  Bytes image(0x800, 0);
  image[0] = 'M';
  image[1] = 'Z';
  PutLe32(image.data() + 0x3C, PeAt);
  std::memcpy(image.data() + PeAt, "PE\0\0", 4);
  PutLe16(image.data() + PeAt + 6, 2);
  PutLe16(image.data() + PeAt + 20, 224);
  PutLe16(image.data() + Optional, 0x10B);
  PutLe32(image.data() + Optional + 32, 0x1000);
  PutLe32(image.data() + Optional + 36, 0x200);
  PutLe32(image.data() + Optional + 56, 0x3000);
  PutLe32(image.data() + Optional + 92, 16);
  // A directory entry is 8 bytes, an RVA and a size, so +16 is entry 2 (resources) and +40 is
  // entry 5 (base relocations).
  PutLe32(image.data() + Directories + 16, RsrcVa);
  PutLe32(image.data() + Directories + 20, 16);
  PutLe32(image.data() + Directories + 40, RelocVa);
  PutLe32(image.data() + Directories + 44, 12);
  Section(image, 0, ".rsrc", RsrcVa, 16, 0x400);
  Section(image, 1, ".reloc", RelocVa, 12, 0x600);
  for (int i = 0; i < 12; ++i) image[0x600 + i] = static_cast<uint8_t>(0xA0 + i);
  return image;
}

TEST(PeResources, WrittenAsReadAndTheRelocationsMovedBehind) {
  // The list is out of tree order, and its 5703 bytes of data outgrow the one page between 0x1000
  // and 0x2000, so the relocations have to move.
  std::vector<PeResource> resources = {
      {16, 1, 0x415, Bytes(700, 'v')}, {3, 2, 0x409, Bytes(5000, 'i')}, {3, 1, 0x409, Bytes(3, 'j')}};
  const Bytes original = Image();
  Result<std::vector<uint8_t>> written = WithPeResources(original, resources);
  ASSERT_TRUE(written) << written.error().message;
  Result<std::vector<PeResource>> read = ReadPeResources(*written);
  ASSERT_TRUE(read) << read.error().message;
  // By type first, then by number: (3, 1), (3, 2), (16, 1).
  const std::vector<PeResource> sorted = {resources[2], resources[1], resources[0]};
  EXPECT_EQ(*read, sorted);

  const Bytes& out = *written;
  const uint32_t rsrcSize = GetLe32(out.data() + Sections + 8);
  EXPECT_EQ(GetLe32(out.data() + Directories + 20), rsrcSize);
  const uint32_t rawSize = GetLe32(out.data() + Sections + 16);
  EXPECT_EQ(rawSize % 0x200, 0u);
  EXPECT_GE(rawSize, rsrcSize);
  const uint32_t relocVa = GetLe32(out.data() + Sections + 40 + 12),
                 relocRaw = GetLe32(out.data() + Sections + 40 + 20);
  // Rounded up to the next page: a size of 0x1701 would give 0x3700 before the division and 0x3000
  // after it.
  EXPECT_EQ(relocVa, (RsrcVa + rsrcSize + 0xFFF) / 0x1000 * 0x1000);
  EXPECT_EQ(relocRaw, 0x400 + rawSize);
  EXPECT_EQ(GetLe32(out.data() + Directories + 40), relocVa);
  EXPECT_EQ(GetLe32(out.data() + Optional + 56), relocVa + 0x1000);  // SizeOfImage
  EXPECT_EQ(Bytes(out.begin() + relocRaw, out.begin() + relocRaw + 12),
            Bytes(original.begin() + 0x600, original.begin() + 0x60C));
  EXPECT_EQ(out.size(), relocRaw + 0x200);
}

TEST(PeResources, RefusesWhatItCannotRewrite) {
  Bytes named = Image();
  PutLe16(named.data() + 0x400 + 12, 1);  // one entry named by a string
  Bytes third = Image();
  // Seven bytes, so that a zero covers the last letter of ".reloc"; five would leave ".datac".
  std::memcpy(third.data() + Sections + 40, ".data\0\0", 7);
  EXPECT_FALSE(ReadPeResources(named));
  EXPECT_FALSE(WithPeResources(third, {}));
  EXPECT_FALSE(ReadPeResources(Bytes(100, 'x')));
}

// The blocks' lengths, keys and values where Windows looks for them.
TEST(VersionResource, LaysOutTheBlocksAsWindowsReadsThem) {
  const Bytes v = VersionResource({"Gra", "2.5", "Ja", ""});
  EXPECT_EQ(GetLe16(v.data()), v.size());  // the root's length covers everything
  EXPECT_EQ(GetLe16(v.data() + 2), 52);    // VS_FIXEDFILEINFO
  // The root block has three 16-bit fields (6 bytes) and its key of 15 characters and a terminator
  // (32 bytes). That ends at 38, and padding to a multiple of 4 puts the fixed info at 40.
  EXPECT_EQ(GetLe32(v.data() + 40), 0xFEEF04BDu);
  EXPECT_EQ(GetLe32(v.data() + 48), 0x00020005u);  // FileVersionMS 2.5
  // Widens each byte to one UTF-16 unit, which is right for ASCII only.
  auto utf16 = [](std::string_view text) {
    Bytes bytes;
    for (char c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(0);
    }
    return bytes;
  };
  auto has = [&](std::string_view text) {
    const Bytes needle = utf16(text);
    return std::search(v.begin(), v.end(), needle.begin(), needle.end()) != v.end();
  };
  for (const char* text : {"VS_VERSION_INFO", "StringFileInfo", "041504B0", "ProductName", "Instalator Gra",
                           "CompanyName", "LegalCopyright", "VarFileInfo", "Translation"})
    EXPECT_TRUE(has(text)) << text;
  EXPECT_FALSE(has("Szybki"));
  // Little-endian, so the language 0x0415 comes first in the bytes and the code page 0x04B0
  // second, the same pair as in the key "041504B0".
  EXPECT_EQ(GetLe32(v.data() + v.size() - 4), 0x04B00415u);  // Translation: Polish, UTF-16
}

}  // namespace
}  // namespace szybki
