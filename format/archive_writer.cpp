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
#include "platform/decimal.h"

namespace szybki {

// Builds the parts of the payload archive in memory and sends them to the output stream in file
// order. A whole archive takes WriteHeader first, then WriteEntry for each entry, then Finish.
// WriteEntry checks the entry, derives its CRCs if the unpacked one is given, and gets the
// finished record from RecordFor. Where the name leaves no room for the tag, RecordFor keeps the
// CRCs in rows_ under the number in entries_, and Finish writes them out as a table.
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

// The packed CRC runs on from TagCrcStart, so it depends on the name and the unpacked CRC as well
// as on the block: the same block under another name gives another value.
EntryCrcs CrcsOf(std::string_view name, std::span<const uint8_t> packedBlock, uint32_t unpackedCrc) {
  Crc32 packed = TagCrcStart(name, unpackedCrc);
  packed.Update(packedBlock);
  return {packed.Value(), unpackedCrc};
}

// The length check comes before the first write, which leaves a refused record untouched. The tag
// lies over the tail of the name field, so a longer name would lose its last characters to it.
bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name, EntryCrcs crcs) {
  if (name.size() > static_cast<size_t>(MaxTaggedNameLength)) return false;
  std::copy(IntegrityTagMagic.begin(), IntegrityTagMagic.end(), record.begin() + RecordTagOffset);
  PutLe32(record.data() + RecordPackedCrcOffset, crcs.packed);
  PutLe32(record.data() + RecordUnpackedCrcOffset, crcs.unpacked);
  return true;
}

bool PutIntegrityTag(std::array<uint8_t, EntryRecordSize>& record, std::string_view name,
                     std::span<const uint8_t> packedBlock, uint32_t unpackedCrc) {
  return PutIntegrityTag(record, name, CrcsOf(name, packedBlock, unpackedCrc));
}

std::vector<uint8_t> EncodeIntegrityTable(std::span<const IntegrityTableRow> rows) {
  // Two rows, for example, take 8 + 2 * 12 + 4 = 36 bytes.
  std::vector<uint8_t> table(static_cast<size_t>(TableRowsOffset) + rows.size() * TableRowSize + TableCrcSize);
  std::copy(IntegrityTableMagic.begin(), IntegrityTableMagic.end(), table.begin());
  PutLe32(table.data() + TableCountOffset, static_cast<uint32_t>(rows.size()));
  uint8_t* row = table.data() + TableRowsOffset;
  for (const IntegrityTableRow& r : rows) {
    PutLe32(row, r.entry);
    PutLe32(row + TableRowPackedCrcOffset, r.crcs.packed);
    PutLe32(row + TableRowUnpackedCrcOffset, r.crcs.unpacked);
    row += TableRowSize;
  }
  // The loop has left row at the last four bytes; the CRC covers all that precedes them, magic and
  // count included.
  PutLe32(row, Crc32Of(std::span(table).first(table.size() - TableCrcSize)));
  return table;
}

Status ArchiveWriter::WriteHeader(int32_t fileCount, std::string_view password) {
  const std::array<uint8_t, ArchiveHeaderSize> header = EncodeArchiveHeader(fileCount, password);
  return out_.Write(header.data(), ArchiveHeaderSize);
}

namespace {

// Takes the size as 64 bits so that a block too large for the record's signed 32-bit field is
// refused here instead of wrapping. Exactly 4 bytes, the prefix alone, passes.
Status CheckEntry(std::string_view name, int64_t packedSize) {
  const std::string entry = "entry \"" + std::string(name) + "\"";
  if (Status safe = CheckEntryName(name); !safe) return safe;
  if (packedSize < PackedBlockPrefixSize || packedSize > std::numeric_limits<int32_t>::max()) {
    return Fail(ErrorKind::Unsupported, entry + ": a packed block needs 4 to 2^31-1 bytes, not " + Decimal(packedSize));
  }
  return {};
}

}  // namespace

Result<std::array<uint8_t, EntryRecordSize>> ArchiveWriter::RecordFor(std::string_view name, int32_t packedSize,
                                                                      std::optional<EntryCrcs> crcs) {
  if (Status ok = CheckEntry(name, packedSize); !ok) return std::unexpected(ok.error());
  if (entries_ == std::numeric_limits<uint32_t>::max())
    return Fail(ErrorKind::Unsupported, "too many entries for one archive");
  std::array<uint8_t, EntryRecordSize> record = EncodeEntryRecord(name, packedSize);
  // Without CRCs the entry gets neither tag nor row. The row takes entries_ before the increment,
  // so the first entry is number 0.
  if (crcs && !PutIntegrityTag(record, name, *crcs)) rows_.push_back({entries_, *crcs});
  ++entries_;
  return record;
}

Status ArchiveWriter::WriteEntry(std::string_view name, std::span<const uint8_t> packedBlock,
                                 std::optional<uint32_t> unpackedCrc) {
  const auto size = static_cast<int64_t>(packedBlock.size());
  // RecordFor checks again, but the cast to int32_t below needs the range proved first, and a
  // refused block is not worth a CRC pass.
  if (Status ok = CheckEntry(name, size); !ok) return ok;
  std::optional<EntryCrcs> crcs;
  if (unpackedCrc) crcs = CrcsOf(name, packedBlock, *unpackedCrc);
  Result<std::array<uint8_t, EntryRecordSize>> record = RecordFor(name, static_cast<int32_t>(size), crcs);
  if (!record) return std::unexpected(record.error());
  if (Status put = out_.Write(record->data(), EntryRecordSize); !put) return put;
  return out_.Write(packedBlock.data(), static_cast<int32_t>(size));
}

// Call it once, after the last entry: rows_ is not cleared here, and the rows must cover the whole
// archive.
Status ArchiveWriter::Finish() {
  if (rows_.empty()) return {};
  const std::vector<uint8_t> table = EncodeIntegrityTable(rows_);
  return out_.Write(table.data(), static_cast<int32_t>(table.size()));
}

}  // namespace szybki
