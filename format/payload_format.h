// The payload archive that an installer carries after its stub: the one place where its layout
// and its constants are written down. The reader (extract/) and the builder (pack/) both use it.
//
// Format notes. All integers are little-endian; sizes are signed 32-bit.
//
//   File offset PayloadOffset (151961): the archive
//     +0   9 bytes   signature, scrambled: stored[p-1] = plain[p-1] + key * p  (mod 256), p = 1..9
//     +9   4 bytes   file count (signed); shown in progress texts only, never bounds the loop
//     +13  entries: EntryRecord, then its PackedBlock, repeated; no end marker, no checksum in the
//          format itself (see the integrity tag and the integrity table below)
//
//   EntryRecord, 112 bytes:
//     +0   26 bytes  Marker: length byte 25, then the 25 marker characters
//     +26  82 bytes  Name: length byte (0..81), then the path relative to the target folder in the
//                    installer's ANSI code page, "\" between folders; the bytes after it are ignored
//     +108 4 bytes   PackedSize: bytes of the PackedBlock that follows
//
//   Integrity tag (our builder's, optional): the last 12 bytes of the Name field, which the format
//   ignores whenever the name leaves them free (a name of at most 69 bytes). At the field's end it
//   stays put whatever the length byte says, so a changed length byte cannot move it.
//     +96  4 bytes   IntegrityTagMagic
//     +100 4 bytes   packed CRC-32: of the Name field's first 1 + length bytes, the 4 bytes at +104,
//                    then the whole PackedBlock; so every byte that matters is checked before
//                    anything is unpacked
//     +104 4 bytes   CRC-32 of the unpacked file, checked after decoding
//   Readers that do not know the tag skip it with the rest of the field. Names of 70 to 81 bytes
//   leave no room for it; the integrity table below covers those entries.
//
//   Integrity table (our builder's, optional): right after the last entry's PackedBlock, where
//   every reader stops (its first byte is never the marker's length byte, so no reader takes it
//   for a record). Written when any entry's name leaves no room for a tag; it lists exactly those
//   entries.
//     +0   4 bytes   IntegrityTableMagic
//     +4   4 bytes   row count n, 1 up to the number of entries
//     +8   12*n      rows, entry numbers strictly increasing:
//                      +0  4 bytes  entry number, 0-based among the records
//                      +4  4 bytes  packed CRC-32, computed as the tag's: length byte and name,
//                                   the 4 bytes of the unpacked CRC-32 below, the whole PackedBlock
//                      +8  4 bytes  CRC-32 of the unpacked file
//     +8+12n 4 bytes CRC-32 of the table's bytes before it (magic, count, rows)
//   Bytes after the table (a code signature appended later) are ignored, as after the last entry.
//   A table magic further on than where the records end means a record's size was changed (it
//   would hide the table): damaged. So do 4 bytes where the records end that are the magic with
//   one byte changed: one flip must not make a table into none (which would leave the entries it
//   covers unchecked). So does a whole table, its CRC-32 holding, inside the PackedBlock of a last
//   entry that only the table covers (its PackedSize grown over the table, bytes after the table
//   keeping the file long enough). Nothing else marks the table, so other readers see the archive
//   unchanged.
//
//   An archive is checked when any record carries a tag or it has an integrity table; then every
//   entry must be covered: by its tag when its name leaves room for one, by a row of the table
//   when not. Without a table (an older builder's archive) names of 70 bytes or more go
//   unchecked; an archive with neither tags nor table is read unchecked.
//
//   PackedBlock, PackedSize bytes:
//     +0   4 bytes   UnpackedSize (0 or negative: an empty file)
//     +4   ...       -lh5- bit stream (format/lzh_format.h)
//     then, optionally, the segment map (our builder's) up to the block's end
//
//   Segment map (our builder's, optional): at the end of a large entry's PackedBlock, after the
//   last byte of its bit stream, so that the stream can be decoded in segments side by side. The
//   builder starts a new block at each segment's first byte and lets no match of a segment reach
//   back before it, so each segment decodes from its first block head with an empty window.
//   Every reader decodes the stream from its start and stops at UnpackedSize, never reaching the
//   map; an export to an LHA archive carries the stream without it.
//     +0   12*n      rows, one per segment after the first, in order:
//                      +0  8 bytes  bit offset of the segment's first block head, counted from
//                                   the stream's first byte (bits most significant first)
//                      +8  4 bytes  output offset: the segment's first byte in the unpacked file
//     +12n 4 bytes   row count n (at least 1)
//     +12n+4 4 bytes CRC-32 of the rows and the count
//     +12n+8 4 bytes SegmentMapMagic, the block's last 4 bytes
//   A map holds together when its CRC-32 matches, it leaves at least one byte of stream before
//   it, bit offsets and output offsets both increase strictly from above 0, every bit offset lies
//   inside the stream and every output offset inside the file, and every segment but the last
//   has at least SegmentMinimumBytes of output. One that does not is no map: the entry is then
//   decoded in one piece, as every other reader decodes it. The map is covered by the entry's
//   packed CRC-32 like the rest of the block.
//
// The archive ends at the first position where a complete record with a valid marker cannot be
// read. The signature, the default key, the first password weight and the marker are build
// settings (cmake/szybki.cmake); the defaults below serve code built without CMake.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace szybki {

#ifndef SZYBKI_SIGNATURE
#define SZYBKI_SIGNATURE "SzybkiLZH"
#endif
#ifndef SZYBKI_DEFAULT_KEY
#define SZYBKI_DEFAULT_KEY 90
#endif
#ifndef SZYBKI_KEY_WEIGHT
#define SZYBKI_KEY_WEIGHT 7
#endif
#ifndef SZYBKI_MARKER
#define SZYBKI_MARKER "Szybki Instalator wpis v1"
#endif

inline constexpr int32_t PayloadOffset = 151961;

inline constexpr std::string_view ArchiveSignature = SZYBKI_SIGNATURE;
inline constexpr uint8_t DefaultScrambleKey = static_cast<uint8_t>(SZYBKI_DEFAULT_KEY);
inline constexpr int32_t PasswordKeyStartWeight = SZYBKI_KEY_WEIGHT;
inline constexpr std::string_view EntryMarker = SZYBKI_MARKER;

inline constexpr int SignatureSize = 9;
inline constexpr int ArchiveHeaderSize = 13;  // signature + file count
inline constexpr int MarkerFieldSize = 26;
inline constexpr int NameFieldSize = 82;
inline constexpr int MaxNameLength = 81;
inline constexpr int EntryRecordSize = 112;
inline constexpr int RecordMarkerOffset = 0;
inline constexpr int RecordNameOffset = 26;
inline constexpr int RecordPackedSizeOffset = 108;
inline constexpr int PackedBlockPrefixSize = 4;  // UnpackedSize

inline constexpr std::array<uint8_t, 4> IntegrityTagMagic{0xA7, 'S', 'z', 0x01};
inline constexpr int IntegrityTagSize = 12;  // magic, packed CRC-32, unpacked CRC-32
inline constexpr int RecordTagOffset = RecordNameOffset + NameFieldSize - IntegrityTagSize;
inline constexpr int RecordPackedCrcOffset = RecordTagOffset + 4;
inline constexpr int RecordUnpackedCrcOffset = RecordTagOffset + 8;
inline constexpr int MaxTaggedNameLength = NameFieldSize - 1 - IntegrityTagSize;  // 69

inline constexpr std::array<uint8_t, 4> IntegrityTableMagic{0xA7, 'S', 'z', 'T'};
inline constexpr int TableCountOffset = 4;
inline constexpr int TableRowsOffset = 8;
inline constexpr int TableRowSize = 12;  // entry number, packed CRC-32, unpacked CRC-32
inline constexpr int TableRowPackedCrcOffset = 4;
inline constexpr int TableRowUnpackedCrcOffset = 8;
inline constexpr int TableCrcSize = 4;

inline constexpr std::array<uint8_t, 4> SegmentMapMagic{0xA7, 'S', 'z', 'S'};
inline constexpr int SegmentRowSize = 12;  // bit offset (8 bytes), output offset
inline constexpr int SegmentRowOutputOffset = 8;
inline constexpr int SegmentMapTrailerSize = 12;  // row count, CRC-32, magic
inline constexpr int32_t SegmentMinimumBytes = 64 * 1024;

static_assert(ArchiveSignature.size() == SignatureSize, "the signature has 9 characters");
static_assert(EntryMarker.size() == 25, "the marker has 25 characters");
static_assert(MarkerFieldSize + NameFieldSize + 4 == EntryRecordSize);
static_assert(RecordUnpackedCrcOffset + 4 == RecordPackedSizeOffset, "the tag ends the Name field");
static_assert(RecordNameOffset + 1 + MaxTaggedNameLength == RecordTagOffset);
static_assert(IntegrityTableMagic[0] != EntryMarker.size(), "the table never begins like a record");
static_assert(IntegrityTableMagic != IntegrityTagMagic);
static_assert(TableCountOffset == IntegrityTableMagic.size() && TableRowsOffset == TableCountOffset + 4);
static_assert(TableRowUnpackedCrcOffset + 4 == TableRowSize);
static_assert(SegmentRowOutputOffset + 4 == SegmentRowSize);
static_assert(SegmentMapMagic != IntegrityTableMagic && SegmentMapMagic != IntegrityTagMagic);

// The sum of each character's code times its weight, the first weight PasswordKeyStartWeight and
// each next one more. 32-bit wrap-around arithmetic; callers keep the low 8 bits.
inline int32_t PasswordKey(std::string_view password) {
  uint32_t sum = 0;
  uint32_t weight = static_cast<uint32_t>(PasswordKeyStartWeight);
  for (char c : password) sum += static_cast<uint8_t>(c) * weight++;
  return static_cast<int32_t>(sum);
}

inline uint8_t ScrambleKeyFor(std::string_view password) {
  return password.empty() ? DefaultScrambleKey : static_cast<uint8_t>(PasswordKey(password));
}

// stored byte at 1-based position p = plain byte + key * p (mod 256); Unscramble inverts it.
inline uint8_t ScrambleByte(uint8_t plain, uint8_t key, int p) { return static_cast<uint8_t>(plain + key * p); }
inline uint8_t UnscrambleByte(uint8_t stored, uint8_t key, int p) { return static_cast<uint8_t>(stored - key * p); }

inline std::array<uint8_t, SignatureSize> ScrambledSignature(uint8_t key) {
  std::array<uint8_t, SignatureSize> out{};
  for (int p = 1; p <= SignatureSize; ++p)
    out[p - 1] = ScrambleByte(static_cast<uint8_t>(ArchiveSignature[p - 1]), key, p);
  return out;
}

}  // namespace szybki
