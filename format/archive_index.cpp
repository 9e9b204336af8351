// The archive's structure, read and checked record by record (layout in format/payload_format.h).
#include "format/archive_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/bounded_reader.h"
#include "format/entry_name.h"
#include "format/lzh_format.h"
#include "format/payload_format.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

constexpr int32_t CopyBufferSize = 2048;
constexpr int32_t MinBlockHeadBytes = 5;  // 16 + 5 + 3 + 9 + 4 + 3 bits: the fewest a block head can take

// The marker field as it must be stored: length byte 25, then the characters. Built at compile
// time: a function-local static would pull the run time's thread-safe guard, and with it the
// exception unwinder, into the stub.
constexpr std::array<uint8_t, MarkerFieldSize> MarkerField = [] {
  std::array<uint8_t, MarkerFieldSize> field{};
  field[0] = static_cast<uint8_t>(EntryMarker.size());
  for (size_t i = 0; i < EntryMarker.size(); ++i) field[i + 1] = static_cast<uint8_t>(EntryMarker[i]);
  return field;
}();

// True when the bytes read (possibly fewer than the field) agree with the start of the marker.
bool BeginsWithMarker(const uint8_t* record, int32_t got) {
  return std::memcmp(record, MarkerField.data(), static_cast<size_t>(std::min(got, MarkerFieldSize))) == 0;
}

std::string EntryLabel(int number, int64_t offset) {
  return "entry " + std::to_string(number) + " at byte " + std::to_string(offset);
}

std::string EntryLabel(int number, const std::string& name) {
  return "entry " + std::to_string(number) + " \"" + name + "\"";
}

Status ReadExactly(InputFile& file, void* buffer, int32_t n, const std::string& what) {
  Result<int32_t> got = file.Read(buffer, n);
  if (!got) return std::unexpected(got.error());
  if (*got != n) return Fail(ErrorKind::Damaged, "the file ends inside " + what);
  return {};
}

// A tag counts only where the name leaves its bytes free; a longer name's characters are no tag.
void ReadIntegrityTag(const uint8_t* record, ArchiveEntry& entry) {
  if (entry.name.size() > static_cast<size_t>(MaxTaggedNameLength)) return;
  if (std::memcmp(record + RecordTagOffset, IntegrityTagMagic.data(), IntegrityTagMagic.size()) != 0) return;
  entry.tagged = true;
  entry.packedCrc = GetLe32(record + RecordPackedCrcOffset);
  entry.unpackedCrc = GetLe32(record + RecordUnpackedCrcOffset);
}

// Name and size fields of a record whose marker matched.
Result<ArchiveEntry> ParseRecord(const uint8_t* record, int number, int64_t offset, int64_t left) {
  int nameLength = record[RecordNameOffset];
  if (nameLength > MaxNameLength) {
    return Fail(ErrorKind::Damaged, EntryLabel(number, offset) + ": name length " + std::to_string(nameLength) +
                                        " is above " + std::to_string(MaxNameLength));
  }
  ArchiveEntry entry{std::string(reinterpret_cast<const char*>(record + RecordNameOffset + 1),
                                 static_cast<size_t>(nameLength)),
                     offset, GetLeI32(record + RecordPackedSizeOffset), 0};
  if (Status name = CheckEntryName(entry.name); !name) return std::unexpected(WithContext(name.error(), EntryLabel(number, offset)));
  ReadIntegrityTag(record, entry);
  if (entry.packedSize < PackedBlockPrefixSize) {
    return Fail(ErrorKind::Damaged, EntryLabel(number, entry.name) + ": packed size " +
                                        std::to_string(entry.packedSize) + " is below 4");
  }
  if (entry.packedSize > left) {
    return Fail(ErrorKind::Damaged, EntryLabel(number, entry.name) + ": the file ends inside its packed block (" +
                                        std::to_string(entry.packedSize) + " bytes declared, " + std::to_string(left) + " left)");
  }
  return entry;
}

Status ReadBlockPrefix(InputFile& file, ArchiveEntry& entry) {
  std::array<uint8_t, PackedBlockPrefixSize> prefix{};
  if (Status read = ReadExactly(file, prefix.data(), PackedBlockPrefixSize, "the packed block"); !read) return read;
  entry.unpackedSize = GetLeI32(prefix.data());
  return {};
}

Status PackedCrcMismatch() {
  return Fail(ErrorKind::Damaged, "the packed data does not match its integrity tag");
}

// n bytes from the file's position through the 2048-byte copy buffer into `to`.
Status CopyThroughBuffer(InputFile& file, int32_t n, OutputStream& to, const std::string& what) {
  std::array<uint8_t, CopyBufferSize> buffer;
  for (int32_t left = n; left > 0;) {
    const int32_t chunk = std::min(left, CopyBufferSize);
    if (Status read = ReadExactly(file, buffer.data(), chunk, what); !read) return read;
    if (Status put = to.Write(buffer.data(), chunk); !put) return put;
    left -= chunk;
  }
  return {};
}

// The whole block once more from its start, folded into the tag's CRC piece by piece through
// the decoder's kind of fixed buffer, so a block of any size costs no more memory than that.
Status CheckTaggedBlock(InputFile& file, const ArchiveEntry& entry) {
  Crc32 crc = TagCrcStart(entry.name, entry.unpackedCrc);
  if (Status seek = file.Seek(entry.BlockOffset()); !seek) return seek;
  BoundedReader block(file, entry.packedSize);
  if (!block.Ready()) return std::unexpected(BoundedReaderOutOfMemory());
  for (;;) {
    Result<std::span<const uint8_t>> piece = block.NextPiece();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) break;
    crc.Update(*piece);
  }
  return crc.Value() == entry.packedCrc ? Status{} : PackedCrcMismatch();
}

// A size no stream of this length can give would only show up once decoding ran dry, after
// writing; refused here, before anything is written.
Status CheckUnpackedSizeFits(const ArchiveEntry& entry) {
  const int32_t stream = entry.packedSize - PackedBlockPrefixSize;
  if (entry.unpackedSize <= MaxUnpackedBytes(stream)) return {};
  return Fail(ErrorKind::Damaged, "declares " + std::to_string(entry.unpackedSize) + " bytes, more than its packed data can hold");
}

// In a tagged archive an entry without its tag has lost it: damaged, unless its name is too long
// to leave room for one.
Status CheckEveryEntryTagged(const std::vector<ArchiveEntry>& entries) {
  if (std::none_of(entries.begin(), entries.end(), [](const ArchiveEntry& e) { return e.tagged; })) return {};
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    if (entry.tagged || entry.name.size() > static_cast<size_t>(MaxTaggedNameLength)) continue;
    return Fail(ErrorKind::Damaged, EntryLabel(static_cast<int>(i) + 1, entry.name) +
                                        ": has lost its integrity tag");
  }
  return {};
}

Status CheckWholeIndex(const ArchiveIndex& index) {
  if (static_cast<int64_t>(index.entries.size()) < index.fileCount) {
    return Fail(ErrorKind::Damaged, "the archive declares " + std::to_string(index.fileCount) +
                                        " files but holds only " + std::to_string(index.entries.size()) + " (cut short?)");
  }
  if (Status tags = CheckEveryEntryTagged(index.entries); !tags) return tags;
  std::vector<std::string_view> names(index.entries.size());
  for (size_t i = 0; i < names.size(); ++i) names[i] = index.entries[i].name;
  return CheckEntryNamesApart(names);
}

}  // namespace

Crc32 TagCrcStart(std::string_view name, uint32_t unpackedCrc) {
  const auto length = static_cast<uint8_t>(name.size());
  uint8_t stored[4];
  PutLe32(stored, unpackedCrc);
  Crc32 crc;
  crc.Update(&length, 1);
  crc.Update(name.data(), name.size());
  crc.Update(stored, sizeof stored);
  return crc;
}

int64_t MaxUnpackedBytes(int32_t streamBytes) {
  const int32_t blocks = std::max(streamBytes, 0) / MinBlockHeadBytes + 1;  // 32-bit: no 64-bit division in the stub
  return int64_t{blocks} * lzh::MaxBlockCodes * lzh::MaxMatch;
}

int64_t ArchiveEntry::BlockOffset() const { return recordOffset + EntryRecordSize; }

Result<bool> ReadArchiveHeader(InputFile& file, std::string_view password, int32_t& fileCount) {
  std::array<uint8_t, ArchiveHeaderSize> header{};
  Result<int32_t> got = file.Read(header.data(), SignatureSize);
  if (!got) return std::unexpected(got.error());
  if (*got < SignatureSize) return false;
  const uint8_t key = ScrambleKeyFor(password);
  for (int p = 1; p <= SignatureSize; ++p) {
    if (UnscrambleByte(header[p - 1], key, p) != static_cast<uint8_t>(ArchiveSignature[p - 1])) return false;
  }
  if (Status count = ReadExactly(file, header.data() + SignatureSize, 4, "the archive header's file count"); !count) {
    return std::unexpected(count.error());
  }
  fileCount = GetLeI32(header.data() + SignatureSize);
  return true;
}

Result<std::optional<ArchiveEntry>> ReadEntryRecord(InputFile& file, int entryNumber) {
  const int64_t offset = file.Position();
  const int64_t left = file.Size() - offset;
  if (left <= 0) return std::nullopt;
  std::array<uint8_t, EntryRecordSize> record{};
  Result<int32_t> got = file.Read(record.data(), static_cast<int32_t>(std::min<int64_t>(left, EntryRecordSize)));
  if (!got) return std::unexpected(got.error());
  if (*got == 0 || !BeginsWithMarker(record.data(), *got)) return std::nullopt;
  if (*got < EntryRecordSize) {
    return Fail(ErrorKind::Damaged, EntryLabel(entryNumber, offset) + ": the file ends inside the entry record (" +
                                        std::to_string(*got) + " of " + std::to_string(EntryRecordSize) + " bytes)");
  }
  Result<ArchiveEntry> entry = ParseRecord(record.data(), entryNumber, offset, left - EntryRecordSize);
  if (!entry) return std::unexpected(entry.error());
  Status block = ReadBlockPrefix(file, *entry);
  if (block && entry->tagged) block = CheckTaggedBlock(file, *entry);
  if (block) block = CheckUnpackedSizeFits(*entry);
  if (!block) return std::unexpected(WithContext(block.error(), EntryLabel(entryNumber, entry->name)));
  if (Status skip = file.Seek(entry->BlockOffset() + entry->packedSize); !skip) return std::unexpected(skip.error());
  return *entry;
}

namespace {

// ReadArchiveIndex into `index`, which keeps the entries read when an error ends it. False when
// no archive is recognised at `offset`.
Result<bool> ReadArchiveIndexInto(InputFile& file, int32_t offset, std::string_view password, ArchiveIndex& index) {
  index = ArchiveIndex{};
  if (offset < 0 || offset > file.Size()) return false;
  if (Status seek = file.Seek(offset); !seek) return std::unexpected(seek.error());
  Result<bool> recognised = ReadArchiveHeader(file, password, index.fileCount);
  if (!recognised || !*recognised) return recognised;
  for (;;) {
    Result<std::optional<ArchiveEntry>> entry = ReadEntryRecord(file, static_cast<int>(index.entries.size()) + 1);
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) break;
    index.entries.push_back(std::move(**entry));
  }
  if (Status whole = CheckWholeIndex(index); !whole) return std::unexpected(whole.error());
  return true;
}

}  // namespace

Result<std::optional<ArchiveIndex>> ReadArchiveIndex(InputFile& file, int32_t offset, std::string_view password) {
  ArchiveIndex index;
  Result<bool> recognised = ReadArchiveIndexInto(file, offset, password, index);
  if (!recognised) return std::unexpected(recognised.error());
  if (!*recognised) return std::nullopt;
  return index;
}

Status ScanArchiveInto(InputFile& file, int32_t offset, std::string_view password, ArchiveIndex& index) {
  Result<bool> recognised = ReadArchiveIndexInto(file, offset, password, index);
  if (!recognised) return std::unexpected(recognised.error());
  if (!*recognised) {
    // Without a password to blame, only the file itself can be at fault.
    return Fail(ErrorKind::Damaged, "no installer archive at byte " + std::to_string(offset) +
                                        (password.empty() ? ": not a Szybki Instalator installer, or a damaged one"
                                                          : ": the wrong password, or not a Szybki Instalator installer"));
  }
  return {};
}

Result<ArchiveIndex> ScanArchive(InputFile& file, int32_t offset, std::string_view password) {
  ArchiveIndex index;
  if (Status scanned = ScanArchiveInto(file, offset, password, index); !scanned) return std::unexpected(scanned.error());
  return index;
}

Status ReadPackedBlock(InputFile& file, const ArchiveEntry& entry, MemoryStream& block) {
  if (Status sized = block.SetSize(entry.packedSize); !sized) return sized;
  block.SetPosition(0);
  if (Status seek = file.Seek(entry.BlockOffset()); !seek) return seek;
  if (Status copied = CopyThroughBuffer(file, entry.packedSize, block, "the packed block of \"" + entry.name + "\""); !copied) {
    return copied;
  }
  block.SetPosition(0);
  return {};
}

}  // namespace szybki
