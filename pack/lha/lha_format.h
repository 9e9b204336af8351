// The LHA archive container (.lzh), as the reader (pack/lha/lha_reader) takes it in and the writer
// (pack/lha/lha_writer) puts it out: the one place where its header layouts are written down.
//
// Format notes. Integers are little-endian. An archive is member after member, each a header and
// then its packed bytes; a header-size byte of 0 (or the end of the file) ends the archive.
//
//   Level 0 and 1 (header size <= 255):
//     +0  1  header size: bytes from +2 to the end of this header
//     +1  1  checksum: sum of those bytes, modulo 256
//     +2  5  method, "-lh5-", "-lh0-", "-lhd-" (a folder) and so on
//     +7  4  level 0: packed size; level 1: packed size plus all extended headers
//     +11 4  original size
//     +15 4  MS-DOS time stamp
//     +19 1  level 0: MS-DOS attribute; level 1: 0x20
//     +20 1  header level
//     +21 1  name length n, then n bytes of name ("\" or "/" between folders)
//     +22+n  2  CRC-16 of the original contents
//     level 0: anything up to the header size is an extension of its writer, skipped
//     level 1: +24+n 1 OS id; the header's last 2 bytes give the size of the first extended header
//   Level 2 (header and extended headers counted together, up to 65535 bytes):
//     +0  2  header size, extended headers included
//     +2  5  method
//     +7  4  packed size
//     +11 4  original size
//     +15 4  Unix time stamp
//     +19 1  0x20
//     +20 1  header level (2)
//     +21 2  CRC-16 of the original contents
//     +23 1  OS id
//     +24 2  size of the first extended header
//     the size's low byte must not be 0 (it would read as the end of the archive)
//   Extended header (levels 1 and 2), size s >= 3 counting all of it:
//     +0  1  type; +1 s-3 data; +s-2 2 size of the next extended header, 0 after the last
//     0x00 header CRC: CRC-16 of the whole header (extended headers included), this field as 0
//     0x01 file name; 0x02 folder name, 0xFF between folders; 0x40 MS-DOS attribute;
//     0x42 64-bit packed and original size
#pragma once

#include <cstdint>
#include <string_view>

namespace szybki::lha {

inline constexpr std::string_view MethodLh5 = "-lh5-";
inline constexpr std::string_view MethodLh0 = "-lh0-";
inline constexpr std::string_view MethodFolder = "-lhd-";
inline constexpr int MethodSize = 5;

inline constexpr int MethodOffset = 2;
inline constexpr int PackedSizeOffset = 7;
inline constexpr int OriginalSizeOffset = 11;
inline constexpr int LevelOffset = 20;
inline constexpr int OldNameLengthOffset = 21;  // levels 0 and 1
inline constexpr int OldNameOffset = 22;
inline constexpr int Level2CrcOffset = 21;
inline constexpr int Level2OsIdOffset = 23;
inline constexpr int Level2FirstExtSizeOffset = 24;
inline constexpr int Level2BaseSize = 26;
inline constexpr int ExtHeaderMinSize = 3;

inline constexpr uint8_t ExtHeaderCrc = 0x00;
inline constexpr uint8_t ExtFileName = 0x01;
inline constexpr uint8_t ExtFolderName = 0x02;
inline constexpr uint8_t ExtAttribute = 0x40;  // MS-DOS attribute, 2 bytes
inline constexpr uint8_t ExtLargeSizes = 0x42;
inline constexpr uint8_t FolderSeparator = 0xFF;  // in the folder-name extended header

inline constexpr uint8_t ReservedByte = 0x20;
inline constexpr uint8_t OsIdWindows = 'W';

}  // namespace szybki::lha
