// Writes the payload archive (layout in format/payload_format.h): the scrambled header with the
// file count, then each entry's record and packed block, then the integrity table when an entry's
// name leaves no room for a tag. The one writer of the format, used by `szybki pack` and by the
// tests that need archives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/payload_format.h"
#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki {

// The 13 header bytes: the signature scrambled with the password's key, then the count.
std::array<uint8_t, ArchiveHeaderSize> EncodeArchiveHeader(int32_t fileCount, std::string_view password = {});

// The 112 record bytes, unchecked: a name above 81 bytes is cut to 81 (tests forge damaged
// archives from this). The name's unused bytes are zero.
std::array<uint8_t, EntryRecordSize> EncodeEntryRecord(std::string_view name, int32_t packedSize);

// An entry's two CRC-32s as its integrity tag or its row of the integrity table holds them:
// `packed` over the name, the unpacked CRC and the whole block (TagCrcStart), `unpacked` over
// the file's contents.
struct EntryCrcs {
  uint32_t packed;
  uint32_t unpacked;
};
EntryCrcs CrcsOf(std::string_view name, std::span<const uint8_t> packedBlock, uint32_t unpackedCrc);

// Writes the integrity tag (format/payload_format.h) into a record made by EncodeEntryRecord for
// this name. False, and the record unchanged, when the name leaves no room for it.
bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name, EntryCrcs crcs);
bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name,
                     std::span<const uint8_t> packedBlock, uint32_t unpackedCrc);

// The integrity table's bytes: one row per entry (0-based number, its CRCs), in increasing order.
struct IntegrityTableRow {
  uint32_t entry;
  EntryCrcs crcs;
};
std::vector<uint8_t> EncodeIntegrityTable(std::span<const IntegrityTableRow> rows);

class ArchiveWriter {
 public:
  explicit ArchiveWriter(OutputStream& out) : out_(out) {}

  Status WriteHeader(int32_t fileCount, std::string_view password = {});
  // One entry: `packedBlock` is the whole PackedBlock (4-byte UnpackedSize, then the -lh5- bit
  // stream). Refuses a name the reader would refuse (entry_name.h, at most 81 bytes) and a
  // block shorter than its prefix, naming the entry. With the CRC-32 of the unpacked contents the
  // entry is covered: by an integrity tag if its name leaves room, by a row of the integrity
  // table if not. Without it, neither (a caller that forges archives, or carries blocks it cannot
  // vouch for).
  Status WriteEntry(std::string_view name, std::span<const uint8_t> packedBlock,
                    std::optional<uint32_t> unpackedCrc = std::nullopt);
  // The record of an entry whose block the caller writes itself (streamed to a file, the record
  // filled in afterwards): checked and covered as WriteEntry does, but nothing is written.
  Result<std::array<uint8_t, EntryRecordSize>> RecordFor(std::string_view name, int32_t packedSize,
                                                         std::optional<EntryCrcs> crcs);
  // After the last entry: the integrity table, if any entry with CRCs had no room for its tag.
  Status Finish();

 private:
  OutputStream& out_;
  uint32_t entries_ = 0;
  std::vector<IntegrityTableRow> rows_;
};

}  // namespace szybki
