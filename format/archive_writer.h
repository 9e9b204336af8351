// Writes the payload archive (layout in format/payload_format.h): the scrambled header with the
// file count, then each entry's record and packed block. The one writer of the format, used by
// `szybki pack` and by the tests that need archives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/payload_format.h"
#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki {

// The 13 header bytes: the signature scrambled with the password's key, then the count.
std::array<uint8_t, ArchiveHeaderSize> EncodeArchiveHeader(int32_t fileCount, std::string_view password = {});

// The 112 record bytes, unchecked: a name above 81 bytes is cut to 81 (tests forge damaged
// archives from this). The name's unused bytes are zero.
std::array<uint8_t, EntryRecordSize> EncodeEntryRecord(std::string_view name, int32_t packedSize);

// Writes the integrity tag (format/payload_format.h) into a record made by EncodeEntryRecord for
// this name and block. False, and the record unchanged, when the name leaves no room for it.
bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name,
                     std::span<const uint8_t> packedBlock, uint32_t unpackedCrc);

class ArchiveWriter {
 public:
  explicit ArchiveWriter(OutputStream& out) : out_(out) {}

  Status WriteHeader(int32_t fileCount, std::string_view password = {});
  // One entry: `packedBlock` is the whole PackedBlock (4-byte UnpackedSize, then the -lh5- bit
  // stream). Refuses a name the reader would refuse (entry_name.h, at most 81 bytes) and a
  // block shorter than its prefix, naming the entry. With the CRC-32 of the unpacked contents the
  // record carries an integrity tag if its name leaves room; without it, none (a caller that
  // forges archives, or carries blocks it cannot vouch for).
  Status WriteEntry(std::string_view name, std::span<const uint8_t> packedBlock,
                    std::optional<uint32_t> unpackedCrc = std::nullopt);

 private:
  OutputStream& out_;
};

}  // namespace szybki
