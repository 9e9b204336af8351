// Installers for tests, built with the one archive writer (format/archive_writer.h): a stub of
// chosen length, then the archive, with or without integrity tags. Packed blocks come from
// RunLengthBlock, valid -lh5- made only of single-value codes, so the fixtures need no encoder.
// For installers encoded as `szybki pack` encodes them, see testing/encoded_installer.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive_writer.h"
#include "format/crc32.h"
#include "lzh/bit_writer.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"

namespace szybki::testing {

// A PackedBlock holding `content`: one -lh5- block per run of equal bytes, each with a
// single-value literal code (the run's byte) so its codes take no bits. Zero bytes pad it to
// padTo bytes (decoding ignores bits after the last byte).
inline std::vector<uint8_t> RunLengthBlock(std::string_view content, size_t padTo = 0) {
  BitWriter bits;
  for (size_t i = 0; i < content.size();) {
    size_t run = 1;
    while (i + run < content.size() && content[i + run] == content[i] && run < 65535) ++run;
    bits.Put(16, static_cast<uint32_t>(run));       // block size
    bits.Put(5, 0);                                 // code-length code: one value,
    bits.Put(5, 0);                                 //   symbol 0 (unused: the literal code needs no lengths)
    bits.Put(9, 0);                                 // literal/length code: one value,
    bits.Put(9, static_cast<uint8_t>(content[i]));  // the run's byte
    bits.Put(4, 0);                                 // position code: one value,
    bits.Put(4, 0);                                 //   symbol 0
    i += run;
  }
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), static_cast<uint32_t>(content.size()));
  std::vector<uint8_t> stream = bits.Take();
  block.insert(block.end(), stream.begin(), stream.end());
  if (block.size() < padTo) block.resize(padTo, 0);
  return block;
}

// Puts `matches` matches of 256 at distance 1 (copies of the last byte) through single-value
// codes, 65536 a block: 16 MiB per 7 bytes, the densest -lh5- there is.
inline void PutRepeats(BitWriter& bits, int64_t matches) {
  for (; matches > 0; matches -= 65536) {
    bits.Put(16, static_cast<uint32_t>(std::min<int64_t>(matches, 65536)) & 0xFFFF);  // block size, 0: 65536
    bits.Put(5, 0);                                                                   // code-length code: one value,
    bits.Put(5, 0);                                                                   //   unused
    bits.Put(9, 0);                                                                   // literal/length code: one value,
    bits.Put(9, 509);                                                                 //   a match of 256
    bits.Put(4, 0);                                                                   // position code: one value,
    bits.Put(4, 0);                                                                   //   distance 1
  }
}

// A PackedBlock of `blocks` blocks of 65536 such matches that declares `declaredSize` bytes.
inline std::vector<uint8_t> BombBlock(int blocks, uint32_t declaredSize) {
  BitWriter bits;
  PutRepeats(bits, int64_t{blocks} * 65536);
  std::vector<uint8_t> block(4);
  PutLe32(block.data(), declaredSize);
  std::vector<uint8_t> stream = bits.Take();
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

struct FixtureEntry {
  std::string name;
  std::string content;
  size_t padTo = 0;  // see RunLengthBlock
};

inline uint32_t ContentCrc(std::string_view content) {
  return Crc32Of({reinterpret_cast<const uint8_t*>(content.data()), content.size()});
}

// Every: as `szybki pack` writes them, a tag where the name leaves room, the integrity table for
// the others.
enum class Tags { None, Every };

// stubSize bytes of stub, then a header declaring fileCount (-1: the number of entries) and the
// entries. The archive therefore starts at offset stubSize.
inline std::vector<uint8_t> MakeInstaller(const std::vector<FixtureEntry>& entries, int32_t stubSize,
                                          int32_t fileCount = -1, std::string_view password = {},
                                          Tags tags = Tags::None) {
  MemoryStream out;
  std::vector<uint8_t> stub(static_cast<size_t>(stubSize), 'M');
  (void)out.Write(stub.data(), stubSize);
  ArchiveWriter writer(out);
  (void)writer.WriteHeader(fileCount < 0 ? static_cast<int32_t>(entries.size()) : fileCount, password);
  for (const FixtureEntry& entry : entries) {
    std::optional<uint32_t> crc;
    if (tags == Tags::Every) crc = ContentCrc(entry.content);
    Status written = writer.WriteEntry(entry.name, RunLengthBlock(entry.content, entry.padTo), crc);
    if (!written) return {};  // a fixture with an unsafe name is built by hand, not here
  }
  if (!writer.Finish()) return {};
  return out.Bytes();
}

inline std::vector<uint8_t> MakeTaggedInstaller(const std::vector<FixtureEntry>& entries, int32_t stubSize) {
  return MakeInstaller(entries, stubSize, -1, {}, Tags::Every);
}

// Appends a hand-made record (no checks) and its block: the way tests forge damaged archives.
// With unpackedCrc, the record carries a tag made for exactly these bytes.
inline void AppendRawEntry(std::vector<uint8_t>& installer, std::string_view name, int32_t packedSize,
                           const std::vector<uint8_t>& block, std::optional<uint32_t> unpackedCrc = std::nullopt) {
  auto record = EncodeEntryRecord(name, packedSize);
  if (unpackedCrc) PutIntegrityTag(record, name, block, *unpackedCrc);
  installer.insert(installer.end(), record.begin(), record.end());
  installer.insert(installer.end(), block.begin(), block.end());
}

}  // namespace szybki::testing
