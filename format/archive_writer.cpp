// The archive writer: records and header laid out byte by byte, the names checked by the same
// rule the reader applies.
#include "format/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "format/archive_index.h"
#include "format/entry_name.h"
#include "platform/bytes.h"

namespace szybki {

std::array<uint8_t, ArchiveHeaderSize> EncodeArchiveHeader(int32_t fileCount, std::string_view password) {
  std::array<uint8_t, ArchiveHeaderSize> header{};
  const std::array<uint8_t, SignatureSize> signature = ScrambledSignature(ScrambleKeyFor(password));
  std::copy(signature.begin(), signature.end(), header.begin());
  PutLe32(header.data() + SignatureSize, static_cast<uint32_t>(fileCount));
  return header;
}

std::array<uint8_t, EntryRecordSize> EncodeEntryRecord(std::string_view name, int32_t packedSize) {
  std::array<uint8_t, EntryRecordSize> record{};
  record[RecordMarkerOffset] = static_cast<uint8_t>(EntryMarker.size());
  std::memcpy(record.data() + RecordMarkerOffset + 1, EntryMarker.data(), EntryMarker.size());
  const size_t nameLength = std::min<size_t>(name.size(), MaxNameLength);
  record[RecordNameOffset] = static_cast<uint8_t>(nameLength);
  std::memcpy(record.data() + RecordNameOffset + 1, name.data(), nameLength);
  PutLe32(record.data() + RecordPackedSizeOffset, static_cast<uint32_t>(packedSize));
  return record;
}

bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name,
                     std::span<const uint8_t> packedBlock, uint32_t unpackedCrc) {
  if (name.size() > static_cast<size_t>(MaxTaggedNameLength)) return false;
  Crc32 packed = TagCrcStart(name, unpackedCrc);
  packed.Update(packedBlock);
  std::copy(IntegrityTagMagic.begin(), IntegrityTagMagic.end(), record.begin() + RecordTagOffset);
  PutLe32(record.data() + RecordPackedCrcOffset, packed.Value());
  PutLe32(record.data() + RecordUnpackedCrcOffset, unpackedCrc);
  return true;
}

Status ArchiveWriter::WriteHeader(int32_t fileCount, std::string_view password) {
  const std::array<uint8_t, ArchiveHeaderSize> header = EncodeArchiveHeader(fileCount, password);
  return out_.Write(header.data(), ArchiveHeaderSize);
}

Status ArchiveWriter::WriteEntry(std::string_view name, std::span<const uint8_t> packedBlock,
                                 std::optional<uint32_t> unpackedCrc) {
  const std::string entry = "entry \"" + std::string(name) + "\"";
  if (name.size() > MaxNameLength) {
    return Fail(ErrorKind::Usage, entry + ": the name has " + std::to_string(name.size()) + " bytes, at most 81 fit");
  }
  if (Status safe = CheckEntryName(name); !safe) return safe;
  if (packedBlock.size() < PackedBlockPrefixSize ||
      packedBlock.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return Fail(ErrorKind::Usage, entry + ": a packed block needs 4 to 2^31-1 bytes, not " + std::to_string(packedBlock.size()));
  }
  const auto size = static_cast<int32_t>(packedBlock.size());
  std::array<uint8_t, EntryRecordSize> record = EncodeEntryRecord(name, size);
  if (unpackedCrc) PutIntegrityTag(record, name, packedBlock, *unpackedCrc);
  if (Status put = out_.Write(record.data(), EntryRecordSize); !put) return put;
  return out_.Write(packedBlock.data(), size);
}

}  // namespace szybki
