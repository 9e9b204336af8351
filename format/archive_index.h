// Reading the payload archive's structure without unpacking it: the header, every entry record
// and the size prefix of every packed block, all checked, and the packed CRC-32 of every entry
// that carries an integrity tag or is covered by the integrity table after the last entry. The payload reader checks a
// whole archive with it before writing anything; `szybki list`, `verify` and `to-lzh` read with it.
//
//   auto file = fs.OpenRead(path);                       // any InputFile
//   auto index = ScanArchive(**file, PayloadOffset, ""); // no password
//   for (const ArchiveEntry& e : index->entries) DecodeEntry(e, **file, out);  // payload_reader.h
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/crc32.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"

namespace szybki {

struct ArchiveEntry {
  std::string name;      // as stored: ANSI code page, "\" (or "/") between folders; passed CheckEntryName
  int64_t recordOffset;  // file offset of the EntryRecord
  int32_t packedSize;    // bytes of the PackedBlock, 4 or more
  int32_t unpackedSize;  // the block's UnpackedSize prefix; 0 or negative: an empty file
  bool tagged = false;   // checked: its CRCs come from its integrity tag or from the archive's integrity
                         // table (format/payload_format.h), and its packed CRC has been checked
  uint32_t packedCrc = 0;
  uint32_t unpackedCrc = 0;
  int64_t BlockOffset() const;
};

struct ArchiveIndex {
  int32_t fileCount = 0;  // as the header declares it; entries.size() is never below it
  std::vector<ArchiveEntry> entries;
  // Where the archive ends: after the last entry's block, or after the integrity table when there
  // is one. An installer's uninstaller (format/uninstaller_image.h) starts here.
  int64_t end = 0;
};

// Reads the 13-byte header at the file's position. False when the signature does not match
// (not an archive, or the wrong password); an error when the signature matches but the count is
// cut off, or the file cannot be read.
Result<bool> ReadArchiveHeader(InputFile& file, std::string_view password, int32_t& fileCount);

// Reads the record at the file's position and the prefix of its block (the whole block when the
// record is tagged, checking its CRC-32), and leaves the position after the block. nullopt when the archive ends there
// quietly: the end of the file, or bytes that do not begin with the marker (a code signature appended later). A record
// that begins with the marker but is cut short, carries a bad name or size, or whose block is cut short, is an error
// naming the entry by number (1-based) and name.
Result<std::optional<ArchiveEntry>> ReadEntryRecord(InputFile& file, int entryNumber);

// The header at `offset` and every record after it; nullopt when no archive is recognised there
// (no signature: not an installer, or the wrong password). Fewer records than the header
// declares is a Damaged error (a cut download); more stay valid. The integrity table after the
// last record, if any, is read and its entries' packed CRCs checked; a table that is damaged or
// does not fit the entries is a Damaged error. So is, in a checked archive, an entry without its
// tag or its row of the table. Names that would meet on one file are refused (CheckEntryNamesApart).
Result<std::optional<ArchiveIndex>> ReadArchiveIndex(InputFile& file, int32_t offset, std::string_view password);

// The same for callers to whom an unrecognised archive is one more error (list, verify, to-lzh).
Result<ArchiveIndex> ScanArchive(InputFile& file, int32_t offset, std::string_view password);

// ScanArchive keeping what it could read: on an error `index` still holds every entry read before
// the damage (all of them when the damage is in the whole, such as a count cut short), so that
// `szybki list` can show them.
Status ScanArchiveInto(InputFile& file, int32_t offset, std::string_view password, ArchiveIndex& index);

// Copies the entry's PackedBlock into `block` (resized to packedSize, position 0) through a
// 2048-byte buffer; every read must deliver all it asks for. For callers that want the block in
// memory (tests, the builder's checks); the reader and the CLI decode from the file instead.
Status ReadPackedBlock(InputFile& file, const ArchiveEntry& entry, MemoryStream& block);

// For readers with threads to spare (the builder's commands): the packed CRC-32s of many blocks
// at once. crcs[i] is set to the CRC-32 of what blocks[i].before is the CRC-32 of followed by the
// block's bytes, or left empty where the block could not be read that way (it is then read once
// more in one pass, which says what went wrong). Installed, the records' larger tagged blocks are checked
// with it once every record is read, and the first that fails, in archive order, is reported as
// the check in turn would have, with the entries before it; none is installed by default (the
// installer checks each block as it comes).
struct BlockToCheck {
  int64_t offset;   // where the block starts in the file
  int32_t size;     // its bytes
  uint32_t before;  // the CRC-32 of what the check covers ahead of them
};
using BlockCrcs = void (*)(InputFile& file, std::span<const BlockToCheck> blocks,
                           std::span<std::optional<uint32_t>> crcs);
void CheckBlocksWith(BlockCrcs crcs);

// The running CRC-32 of a tag's packed part over what comes before the PackedBlock: the Name
// field's length byte and name, and the tag's unpacked CRC-32 as stored. The block's bytes follow.
Crc32 TagCrcStart(std::string_view name, uint32_t unpackedCrc);

// The most bytes an -lh5- stream of `streamBytes` bytes can give: every block needs at least 43
// bits of head and yields at most 65536 codes of 256 bytes.
int64_t MaxUnpackedBytes(int32_t streamBytes);

}  // namespace szybki
