// The archive's structure, read and checked record by record (layout in format/payload_format.h).
#include "format/archive_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "format/bounded_reader.h"
#include "format/entry_name.h"
#include "format/lzh_format.h"
#include "format/payload_format.h"
#include "format/uninstaller_image.h"
#include "platform/bytes.h"
#include "platform/decimal.h"

namespace szybki {
namespace {

constexpr int32_t CopyBufferSize = 2048;
// The fewest bits a block head can take, as the decoder reads it (every code must be complete):
// 16 (block size) + 10 (code-length code sent as one symbol, count 0 and its 5-bit value) + 9
// (literal/length code: count 2, both lengths 1 through that 0-bit code) + 8 (position code as one
// symbol, count 0 and its 4-bit value). Fewer explicit lengths leave a code incomplete.
constexpr int32_t MinBlockHeadBits = 16 + 10 + 9 + 8;
static_assert(MinBlockHeadBits == 43);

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
  return "entry " + Decimal(number) + " at byte " + Decimal(offset);
}

std::string EntryLabel(int number, const std::string& name) { return "entry " + Decimal(number) + " \"" + name + "\""; }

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
    return Fail(ErrorKind::Damaged, EntryLabel(number, offset) + ": name length " + Decimal(nameLength) + " is above " +
                                        Decimal(MaxNameLength));
  }
  ArchiveEntry entry{
      std::string(reinterpret_cast<const char*>(record + RecordNameOffset + 1), static_cast<size_t>(nameLength)),
      offset, GetLeI32(record + RecordPackedSizeOffset), 0};
  if (Status name = CheckEntryName(entry.name); !name)
    return std::unexpected(WithContext(name.error(), EntryLabel(number, offset)));
  ReadIntegrityTag(record, entry);
  if (entry.packedSize < PackedBlockPrefixSize) {
    return Fail(ErrorKind::Damaged,
                EntryLabel(number, entry.name) + ": packed size " + Decimal(entry.packedSize) + " is below 4");
  }
  if (entry.packedSize > left) {
    return Fail(ErrorKind::Damaged, EntryLabel(number, entry.name) + ": the file ends inside its packed block (" +
                                        Decimal(entry.packedSize) + " bytes declared, " + Decimal(left) + " left)");
  }
  return entry;
}

Status ReadBlockPrefix(InputFile& file, ArchiveEntry& entry) {
  std::array<uint8_t, PackedBlockPrefixSize> prefix{};
  if (Status read = ReadExactly(file, prefix.data(), PackedBlockPrefixSize, "the packed block"); !read) return read;
  entry.unpackedSize = GetLeI32(prefix.data());
  return {};
}

Status PackedCrcMismatch(const ArchiveEntry& entry) {
  const bool inTable = entry.name.size() > static_cast<size_t>(MaxTaggedNameLength);
  return Fail(ErrorKind::Damaged, inTable ? "the packed data does not match its CRC-32 in the integrity table"
                                          : "the packed data does not match its integrity tag");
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

std::atomic<BlockCrcs> installedBlockCrcs{nullptr};
// With it, the check of the blocks left for later (CheckDeferredBlocks): set only beside it, so
// that a reader that installs none (the installer) carries no code for it.
using DeferredCheck = Status (*)(InputFile& file, const std::vector<size_t>& deferred, ArchiveIndex& index);
std::atomic<DeferredCheck> installedDeferredCheck{nullptr};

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
  return crc.Value() == entry.packedCrc ? Status{} : PackedCrcMismatch(entry);
}

// A size no stream of this length can give would only show up once decoding ran dry, after
// writing; refused here, before anything is written.
Status CheckUnpackedSizeFits(const ArchiveEntry& entry) {
  const int32_t stream = entry.packedSize - PackedBlockPrefixSize;
  if (entry.unpackedSize <= MaxUnpackedBytes(stream)) return {};
  return Fail(ErrorKind::Damaged,
              "declares " + Decimal(entry.unpackedSize) + " bytes, more than its packed data can hold");
}

bool LeavesRoomForTag(const ArchiveEntry& entry) {
  return entry.name.size() <= static_cast<size_t>(MaxTaggedNameLength);
}

// In a checked archive an entry without its check has lost it: its tag, or its row of the
// integrity table. Without a table, an entry whose name leaves no room for a tag goes unchecked
// (an older builder's archive).
Status CheckEveryEntryCovered(const std::vector<ArchiveEntry>& entries, bool hasTable) {
  if (std::none_of(entries.begin(), entries.end(), [](const ArchiveEntry& e) { return e.tagged; })) return {};
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    if (entry.tagged || (!hasTable && !LeavesRoomForTag(entry))) continue;
    return Fail(ErrorKind::Damaged, EntryLabel(static_cast<int>(i) + 1, entry.name) +
                                        (LeavesRoomForTag(entry) ? ": has lost its integrity tag"
                                                                 : ": is missing from the integrity table"));
  }
  return {};
}

Status CheckWholeIndex(const ArchiveIndex& index, bool hasTable) {
  if (static_cast<int64_t>(index.entries.size()) < index.fileCount) {
    return Fail(ErrorKind::Damaged, "the archive declares " + Decimal(index.fileCount) + " files but holds only " +
                                        Decimal(index.entries.size()) + " (cut short?)");
  }
  if (Status covered = CheckEveryEntryCovered(index.entries, hasTable); !covered) return covered;
  std::vector<std::string_view> names(index.entries.size());
  for (size_t i = 0; i < names.size(); ++i) names[i] = index.entries[i].name;
  return CheckEntryNamesApart(names);
}

// The integrity table after the last entry (format/payload_format.h) is read row by row, each
// row given to its entry as it comes: a hostile count costs no memory, and should the table's own
// CRC-32 then fail, the whole scan fails with it.
std::unexpected<Error> TableDamaged(const char* why) {
  return Fail(ErrorKind::Damaged, std::string("the integrity table after the last entry ") + why);
}

// A row names, in increasing order, an entry whose name leaves no room for a tag, and gives it
// the two CRCs a tag would hold; they are then checked exactly as a tag's.
Status ApplyTableRow(const uint8_t* row, int64_t& previous, std::vector<ArchiveEntry>& entries) {
  const uint32_t number = GetLe32(row);
  if (int64_t{number} <= previous || number >= entries.size())
    return TableDamaged("names an entry out of order or past the last one");
  ArchiveEntry& entry = entries[number];
  if (LeavesRoomForTag(entry)) return TableDamaged("covers an entry whose name has room for a tag");
  entry.tagged = true;
  entry.packedCrc = GetLe32(row + TableRowPackedCrcOffset);
  entry.unpackedCrc = GetLe32(row + TableRowUnpackedCrcOffset);
  previous = number;
  return {};
}

// The count, the rows and the table's CRC-32, after the magic; each row given to its entry when
// `apply`, else only the CRC-32 checked.
Status ReadTableRows(InputFile& file, std::vector<ArchiveEntry>& entries, bool apply) {
  Crc32 crc;
  crc.Update(IntegrityTableMagic.data(), IntegrityTableMagic.size());
  const std::string what = "the integrity table";
  std::array<uint8_t, TableRowSize> field{};
  if (Status read = ReadExactly(file, field.data(), 4, what); !read) return read;
  crc.Update(field.data(), 4);
  const uint32_t count = GetLe32(field.data());
  if (count == 0 || count > entries.size()) return TableDamaged("lists no entries, or more than the archive holds");
  int64_t previous = -1;
  for (uint32_t i = 0; i < count; ++i) {
    if (Status read = ReadExactly(file, field.data(), TableRowSize, what); !read) return read;
    crc.Update(field.data(), TableRowSize);
    if (!apply) continue;
    if (Status applied = ApplyTableRow(field.data(), previous, entries); !applied) return applied;
  }
  if (Status read = ReadExactly(file, field.data(), TableCrcSize, what); !read) return read;
  return GetLe32(field.data()) == crc.Value() ? Status{} : TableDamaged("does not match its CRC-32");
}

// The packed CRC-32 of every entry the table covers, read once more from the file.
Status CheckTableEntries(InputFile& file, const std::vector<ArchiveEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    if (!entry.tagged || LeavesRoomForTag(entry)) continue;
    if (Status ok = CheckTaggedBlock(file, entry); !ok) {
      return std::unexpected(WithContext(ok.error(), EntryLabel(static_cast<int>(i) + 1, entry.name)));
    }
  }
  return {};
}

constexpr int64_t NoTable = -1;
constexpr int64_t DamagedMagic = -2;

// True when the two differ in exactly one of their bytes.
bool OneByteApart(uint32_t a, uint32_t b) {
  int apart = 0;
  for (uint32_t x = a ^ b; x != 0; x >>= 8) apart += (x & 0xFF) != 0 ? 1 : 0;
  return apart == 1;
}

// Where the first integrity table magic from `from` on ends, NoTable when there is none: anything
// else after the records ends the archive quietly, as it does for every reader. The magic is
// looked for beyond where the records end too: a changed size of the last entry moves that end
// away from the table, which would leave the entries it covers unchecked. DamagedMagic when the
// four bytes at `from` are the magic with one byte changed: one flip must not make a table none.
Result<int64_t> FindTableMagic(InputFile& file, int64_t from) {
  if (Status seek = file.Seek(from); !seek) return std::unexpected(seek.error());
  const uint32_t magic = GetLe32(IntegrityTableMagic.data());
  std::array<uint8_t, CopyBufferSize> buffer;
  // The last four bytes read, the latest on top, as GetLe32 reads them; before four bytes have
  // come, its low byte is 0, which the magic's first byte never is.
  static_assert(IntegrityTableMagic[0] != 0);
  uint32_t last4 = 0;
  for (int64_t at = from;;) {
    Result<int32_t> got = file.Read(buffer.data(), CopyBufferSize);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return NoTable;
    for (int32_t i = 0; i < *got; ++i) {
      last4 = (last4 >> 8) | (uint32_t{buffer[static_cast<size_t>(i)]} << 24);
      ++at;
      if (last4 == magic) return at;
      if (at == from + TableCountOffset && OneByteApart(last4, magic)) return DamagedMagic;
    }
  }
}

// Whether a whole table, its CRC-32 holding, lies inside the last entry's block: a long-named last
// entry (which only the table covers) whose packed size grew over the table, with bytes after it
// (a code signature) to keep the file long enough, would otherwise hide the table in one flip.
// Only the first magic in the block is looked at (no magic follows the records' end when this is
// asked): packed data holds the 4 bytes by chance about once in 4 GiB, and then, before a hidden
// table, the search gives up, as it did before it was made. One loop fewer in the stub.
bool TableInsideLastBlock(InputFile& file, std::vector<ArchiveEntry>& entries) {
  if (entries.empty() || LeavesRoomForTag(entries.back())) return false;
  const Result<int64_t> after = FindTableMagic(file, entries.back().BlockOffset());
  return after && *after >= 0 && file.Seek(*after) && ReadTableRows(file, entries, false);
}

// Reads the table at `end`, where the records stopped, if there is one. True when it was found.
// `end` is moved past the table.
Result<bool> ReadIntegrityTable(InputFile& file, int64_t& end, std::vector<ArchiveEntry>& entries) {
  if (end >= file.Size()) return false;
  // The uninstaller a table-less archive carries is no place to look for one; a table hidden in the
  // last block before it still is damage.
  Result<bool> uninstaller = UninstallerImageAt(file, end);
  if (!uninstaller) return uninstaller;
  if (*uninstaller) {
    if (TableInsideLastBlock(file, entries))
      return TableDamaged("is not where the entries end (a changed packed size?)");
    return false;
  }
  Result<int64_t> after = FindTableMagic(file, end);
  if (!after) return std::unexpected(after.error());
  if (*after == DamagedMagic) return TableDamaged("begins with a damaged magic");
  if (*after == NoTable) {
    if (TableInsideLastBlock(file, entries))
      return TableDamaged("is not where the entries end (a changed packed size?)");
    return false;
  }
  if (*after != end + TableCountOffset) return TableDamaged("is not where the entries end (a changed packed size?)");
  if (Status seek = file.Seek(*after); !seek) return std::unexpected(seek.error());
  if (Status rows = ReadTableRows(file, entries, true); !rows) return std::unexpected(rows.error());
  end = file.Position();
  if (Status checked = CheckTableEntries(file, entries); !checked) return std::unexpected(checked.error());
  return true;
}

}  // namespace

namespace {
Status CheckDeferredBlocks(InputFile& file, const std::vector<size_t>& deferred, ArchiveIndex& index);
}  // namespace

void CheckBlocksWith(BlockCrcs crcs) {
  installedBlockCrcs.store(crcs, std::memory_order_relaxed);
  installedDeferredCheck.store(crcs != nullptr ? CheckDeferredBlocks : nullptr, std::memory_order_relaxed);
}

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
  // The stream's bits over a head's, plus one cut short; in 32 bits (no 64-bit division in the
  // stub): streamBytes * 8 / 43 without the product's overflow.
  const int32_t bytes = std::max(streamBytes, 0);
  const int32_t blocks = bytes / MinBlockHeadBits * 8 + bytes % MinBlockHeadBits * 8 / MinBlockHeadBits + 1;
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

namespace {

// Blocks from this size on are worth checking on other threads; a smaller one costs less to
// check in turn than to hand over (man pages of a few KB each measured 10% slower so).
constexpr int32_t DeferredBlockBytes = 64 * 1024;

// ReadEntryRecord; with `defer`, a large enough tagged block's packed CRC-32 is left to the caller
// (`deferred` then says so), except when the entry fails after it: that CRC-32 is checked first,
// as in turn.
Result<std::optional<ArchiveEntry>> ReadRecord(InputFile& file, int entryNumber, bool defer, bool& deferred) {
  deferred = false;
  const int64_t offset = file.Position();
  const int64_t left = file.Size() - offset;
  if (left <= 0) return std::nullopt;
  std::array<uint8_t, EntryRecordSize> record{};
  Result<int32_t> got = file.Read(record.data(), static_cast<int32_t>(std::min<int64_t>(left, EntryRecordSize)));
  if (!got) return std::unexpected(got.error());
  if (*got == 0 || !BeginsWithMarker(record.data(), *got)) return std::nullopt;
  if (*got < EntryRecordSize) {
    return Fail(ErrorKind::Damaged, EntryLabel(entryNumber, offset) + ": the file ends inside the entry record (" +
                                        Decimal(*got) + " of " + Decimal(EntryRecordSize) + " bytes)");
  }
  Result<ArchiveEntry> entry = ParseRecord(record.data(), entryNumber, offset, left - EntryRecordSize);
  if (!entry) return std::unexpected(entry.error());
  Status block = ReadBlockPrefix(file, *entry);
  deferred = block && entry->tagged && defer && entry->packedSize >= DeferredBlockBytes;
  if (block && entry->tagged && !deferred) block = CheckTaggedBlock(file, *entry);
  if (block) block = CheckUnpackedSizeFits(*entry);
  Status skip = block ? file.Seek(entry->BlockOffset() + entry->packedSize) : Status{};
  if ((!block || !skip) && deferred) {
    deferred = false;
    if (Status crc = CheckTaggedBlock(file, *entry); !crc) block = crc;
  }
  if (!block) return std::unexpected(WithContext(block.error(), EntryLabel(entryNumber, entry->name)));
  if (!skip) return std::unexpected(skip.error());
  return *entry;
}

}  // namespace

Result<std::optional<ArchiveEntry>> ReadEntryRecord(InputFile& file, int entryNumber) {
  bool deferred = false;
  return ReadRecord(file, entryNumber, false, deferred);
}

namespace {

// The packed CRC-32s left for later (`deferred`: places in index.entries), all at once through
// `blockCrcs`; the first that does not hold, in archive order, ends the index before its entry, as
// the check in turn would have.
Status CheckDeferredBlocks(InputFile& file, const std::vector<size_t>& deferred, ArchiveIndex& index) {
  if (deferred.empty()) return {};
  const BlockCrcs blockCrcs = installedBlockCrcs.load(std::memory_order_relaxed);
  std::vector<BlockToCheck> blocks;
  blocks.reserve(deferred.size());
  for (size_t i : deferred) {
    const ArchiveEntry& entry = index.entries[i];
    blocks.push_back({entry.BlockOffset(), entry.packedSize, TagCrcStart(entry.name, entry.unpackedCrc).Value()});
  }
  std::vector<std::optional<uint32_t>> crcs(blocks.size());
  blockCrcs(file, blocks, crcs);
  for (size_t k = 0; k < deferred.size(); ++k) {
    const ArchiveEntry& entry = index.entries[deferred[k]];
    Status ok = !crcs[k]                      ? CheckTaggedBlock(file, entry)
                : *crcs[k] == entry.packedCrc ? Status{}
                                              : PackedCrcMismatch(entry);
    if (!ok) {
      Error error = WithContext(ok.error(), EntryLabel(static_cast<int>(deferred[k]) + 1, entry.name));
      index.entries.erase(index.entries.begin() + static_cast<ptrdiff_t>(deferred[k]), index.entries.end());
      return std::unexpected(std::move(error));
    }
  }
  return {};
}

// ReadArchiveIndex into `index`, which keeps the entries read when an error ends it. False when
// no archive is recognised at `offset`.
Result<bool> ReadArchiveIndexInto(InputFile& file, int32_t offset, std::string_view password, ArchiveIndex& index) {
  index = ArchiveIndex{};
  if (offset < 0 || offset > file.Size()) return false;
  if (Status seek = file.Seek(offset); !seek) return std::unexpected(seek.error());
  Result<bool> recognised = ReadArchiveHeader(file, password, index.fileCount);
  if (!recognised || !*recognised) return recognised;
  const DeferredCheck checkDeferred = installedDeferredCheck.load(std::memory_order_relaxed);
  std::vector<size_t> deferred;  // the entries whose packed CRC-32 checkDeferred checks
  for (;;) {
    bool later = false;
    Result<std::optional<ArchiveEntry>> entry =
        ReadRecord(file, static_cast<int>(index.entries.size()) + 1, checkDeferred != nullptr, later);
    if (!entry) {
      if (Status earlier = checkDeferred ? checkDeferred(file, deferred, index) : Status{}; !earlier)
        return std::unexpected(earlier.error());
      return std::unexpected(entry.error());
    }
    if (!*entry) break;
    if (later) deferred.push_back(index.entries.size());
    index.entries.push_back(std::move(**entry));
  }
  if (Status checked = checkDeferred ? checkDeferred(file, deferred, index) : Status{}; !checked)
    return std::unexpected(checked.error());
  int64_t end = index.entries.empty() ? int64_t{offset} + ArchiveHeaderSize
                                      : index.entries.back().BlockOffset() + index.entries.back().packedSize;
  Result<bool> hasTable = ReadIntegrityTable(file, end, index.entries);
  if (!hasTable) return std::unexpected(hasTable.error());
  index.end = end;
  if (Status whole = CheckWholeIndex(index, *hasTable); !whole) return std::unexpected(whole.error());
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
    return Fail(ErrorKind::Damaged,
                "no installer archive at byte " + Decimal(offset) +
                    (password.empty() ? ": not a Szybki Instalator installer, or a damaged one"
                                      : ": the wrong password, or not a Szybki Instalator installer"));
  }
  return {};
}

Result<ArchiveIndex> ScanArchive(InputFile& file, int32_t offset, std::string_view password) {
  ArchiveIndex index;
  if (Status scanned = ScanArchiveInto(file, offset, password, index); !scanned)
    return std::unexpected(scanned.error());
  return index;
}

Status ReadPackedBlock(InputFile& file, const ArchiveEntry& entry, MemoryStream& block) {
  if (Status sized = block.SetSize(entry.packedSize); !sized) return sized;
  block.SetPosition(0);
  if (Status seek = file.Seek(entry.BlockOffset()); !seek) return seek;
  if (Status copied = CopyThroughBuffer(file, entry.packedSize, block, "the packed block of \"" + entry.name + "\"");
      !copied) {
    return copied;
  }
  block.SetPosition(0);
  return {};
}

}  // namespace szybki
