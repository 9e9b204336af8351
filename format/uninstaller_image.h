// The uninstaller an installer carries: its own small program (Odinstaluj.exe), stored after the
// payload's archive by an installer packed with the uninstaller, and written out byte for byte at
// install time, so that a signature made on it stays valid in the program's folder.
//
// Format notes. All integers are little-endian.
//
//   At the archive's end (after the last entry's PackedBlock, or after the integrity table when
//   the archive has one; format/payload_format.h):
//     +0   8 bytes  UninstallerImageMagic "SzOdin\x01\x1A"; its first byte is neither an entry
//                   record's length byte (25) nor the integrity table's first byte, so every reader
//                   of the archive stops in front of it, as after the last entry
//     +8   4 bytes  image size n, 1 up to MaxUninstallerImage
//     +12  4 bytes  CRC-32 of the n image bytes
//     +16  n bytes  the uninstaller, a 32-bit Windows program, as Odinstaluj.exe is written
//   A code signature of the installer, appended later, follows it and is ignored.
//
//   What an install adds (the uninstall list, format/uninstall_list.h) goes into UninstallListName
//   beside Odinstaluj.exe, never into the program's bytes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

inline constexpr std::array<uint8_t, 8> UninstallerImageMagic{'S', 'z', 'O', 'd', 'i', 'n', 0x01, 0x1A};
inline constexpr int UninstallerImageHeaderSize = 16;  // magic, size, CRC-32
inline constexpr uint32_t MaxUninstallerImage = 4u << 20;
// The uninstall list's file beside the uninstaller.
inline constexpr const char* UninstallListName = "Odinstaluj.dat";

// The header in front of an image of these bytes.
std::array<uint8_t, UninstallerImageHeaderSize> UninstallerImageHeader(uint32_t size, uint32_t crc);

// Whether the file holds the magic at `offset` (the position is left after it).
Result<bool> UninstallerImageAt(InputFile& file, int64_t offset);

// Copies the image at `offset` to `out` through a bounded buffer and checks its CRC-32: a Damaged
// error when there is none, its size is out of bounds, it is cut short or does not match.
Status CopyUninstallerImage(InputFile& file, int64_t offset, OutputStream& out);

}  // namespace szybki
