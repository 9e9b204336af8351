// The uninstall list: what one install wrote, kept beside the uninstaller (Odinstaluj.exe) in
// Odinstaluj.dat, so that the uninstaller removes exactly that and nothing else. The uninstaller's
// own bytes stay as the installer carried them (format/uninstaller_image.h): its signature holds.
// (An earlier builder's uninstaller was the installer's first PayloadOffset bytes followed by this
// list; an update over such an install still reads it there.)
//
// Format notes. All integers are little-endian. A string is a 2-byte length, then that many bytes
// of UTF-8 (no terminating zero), at most MaxListText bytes: every name reads back as it was
// written, whatever the code page of the machine or of the installer. A list of an earlier
// installer (UninstallListAnsiMagic) holds its strings in the machine's ANSI code page instead.
//
//   Odinstaluj.dat from offset 0 (formerly Odinstaluj.exe at PayloadOffset 151961): the list
//     +0   8 bytes   UninstallListMagic "SzUsun\x02\x1A" (or UninstallListAnsiMagic "SzUsun\x01\x1A");
//                    never the scrambled archive signature
//                    (its first byte is 'S' + key, which for any key but 0 is not 'S'; an
//                    archive's reader takes the list for "not recognised")
//     +8   4 bytes   body size n, at most MaxListBody
//     +12  n bytes   body, below
//     +12+n 4 bytes  CRC-32 of the 12 + n bytes before it
//   Body, the fields one after the other:
//     1 byte   registry root of the program's entry: 0 HKLM, 1 HKCU
//     string   the entry's key below the root ("Software\Microsoft\...\Uninstall\<title>")
//     string   the program's title, for the uninstaller's texts
//     string   the install folder, absolute, ending with "\"
//     1 byte   how many folders above the install folder the install created (0 when the install
//              folder's parent was there already); only ever removed while empty
//     4 bytes  file count f, then f times:
//                string   the file's name relative to the install folder, "\" between folders
//                4 bytes  its size in bytes
//                1 byte   1 when the CRC-32 below is known, 0 when it is not
//                4 bytes  CRC-32 of its contents: the archive's integrity tag (the decoder checked
//                         every written byte against it); an entry without a tag has none (0
//                         here, anything else is damage), and is then recognised by its size alone
//     4 bytes  folder count d, then d times:
//                string   a folder the install created, relative to the install folder ("" for the
//                         install folder itself), deepest first, so each is removed after every
//                         folder inside it
//     4 bytes  link count k, then k times:
//                string   the link file's full path
//                4 bytes  its size, 4 bytes its CRC-32, as read back right after it was written
//   Nothing may follow the body inside the n bytes; bytes after the CRC are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

inline constexpr std::array<uint8_t, 8> UninstallListMagic{'S', 'z', 'U', 's', 'u', 'n', 0x02, 0x1A};
inline constexpr std::array<uint8_t, 8> UninstallListAnsiMagic{'S', 'z', 'U', 's', 'u', 'n', 0x01, 0x1A};
inline constexpr int UninstallListHeaderSize = 12;  // magic, body size
inline constexpr uint32_t MaxListBody = 16u << 20;  // far above any payload's names
inline constexpr uint32_t MaxListText = 1024;       // a path Windows takes is shorter

enum class UninstallRoot : uint8_t { LocalMachine = 0, CurrentUser = 1 };

struct InstalledFile {
  std::string name;  // relative to the install folder
  uint32_t size = 0;
  bool crcKnown = false;
  uint32_t crc = 0;
  bool operator==(const InstalledFile&) const = default;
};

struct InstalledLink {
  std::string path;  // full path of the link file
  uint32_t size = 0;
  uint32_t crc = 0;
  bool operator==(const InstalledLink&) const = default;
};

struct UninstallList {
  UninstallRoot root = UninstallRoot::CurrentUser;
  std::string registryKey;
  std::string title;
  std::string folder;  // absolute, ends with "\"
  uint8_t createdAbove = 0;
  std::vector<InstalledFile> files;
  std::vector<std::string> folders;  // created by the install, relative, deepest first
  std::vector<InstalledLink> links;
  bool ansiTexts = false;  // read from an earlier installer's list: strings in the ANSI code page
  bool operator==(const UninstallList&) const = default;
};

// The list's bytes (UninstallListMagic, UTF-8 strings whatever list.ansiTexts says): header, body,
// CRC. An Unsupported error when a text is longer than MaxListText or the body would outgrow
// MaxListBody.
Result<std::vector<uint8_t>> EncodeUninstallList(const UninstallList& list);

// Decodes bytes that begin with the magic into `list` (which starts empty): a Damaged error for
// anything else that is wrong (a size out of bounds, a bad CRC, a field cut short, bytes left in
// the body). Into the caller's value rather than returned: the stub counts its bytes.
Status DecodeUninstallList(std::span<const uint8_t> bytes, UninstallList& list);

// Whether the file holds a list at `offset` (the magic is there): then true and the list in
// `list`. Reads at most the header, the bounded body and the CRC.
Result<bool> ReadUninstallList(InputFile& file, int64_t offset, UninstallList& list);

}  // namespace szybki
