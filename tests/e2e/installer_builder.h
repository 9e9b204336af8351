// Builds the installers the end-to-end scenarios run: the real stub padded to the payload offset,
// then an archive of a folder's files written with the project's own archive writer and encoder.
// Forged variants (a broken header, a cut-off end, a damaged entry, a hostile name or size) come
// from the same bytes. Only the forgeries of the integrity checks carry tags (and the integrity
// table); the others exercise the checks an unchecked archive still gets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace szybki::e2e {

struct PayloadFile {
  std::string name;  // relative, "\" between folders
  std::vector<uint8_t> bytes;
};

enum class Forgery {
  None,
  DamagedHeader,        // the signature's first byte changed: the archive is not recognised
  Truncated,            // the file ends inside the last entry's packed block
  DamagedData,          // the last entry's code lengths are inconsistent
  EscapingName,         // the last entry is named "..\ESCAPE.TXT": it would land beside the target folder
  DeviceName,           // the last entry is named "sub\NUL.txt": Windows would send it to the null device
  StreamName,           // the last entry is named "a.txt:evil": an alternate data stream of "a.txt"
  DrivePath,            // the last entry is named "C:\ESCAPE.TXT": a drive path, outside any target
  CaseDuplicate,        // the last entry has the first one's name in lower case: one file on Windows
  LetterCaseDuplicate,  // two more entries, "ą.txt" and "Ą.txt" in Windows-1250: one file there
  NegativeSize,         // the last entry's UnpackedSize is -1: by the format, an empty file
  Bomb,                 // the last entry is a valid 7-byte stream of 16 MiB that declares 2^31-1 bytes
  FlippedPackedBit,     // tagged; one bit flipped inside the last entry's bit stream
  FlippedUnpackedCrc,   // tagged; the last entry's unpacked CRC-32 is one bit off, its packed
                        // CRC-32 made over the wrong value: only the check after decoding can tell
  FlippedLongNameBit,   // tagged; the last entry has a 72-byte name, so its CRCs are in the
                        // integrity table after it, and one bit of its bit stream is flipped
};

inline constexpr const char* EscapingEntryName = "..\\ESCAPE.TXT";
inline constexpr const char* DriveEntryName = "C:\\ESCAPE.TXT";

// Every file below `folder` (a Windows path), sorted by name, folders recursively.
std::vector<PayloadFile> ReadPayloadFolder(const std::string& folder);

// The installer's bytes; aborts the test program when the stub or the encoder fails.
std::vector<uint8_t> BuildInstaller(const std::string& stubPath, const std::vector<PayloadFile>& files,
                                    Forgery forgery);

// An installer of one tagged entry far larger than the sample: BigEntryHead, then `middleBytes`
// (a multiple of 256) copies of its last character, then BigEntryTail. Its packed block is built
// bit by bit from single-value codes (a few hundred bytes), so no encoder runs over the contents.
inline constexpr std::string_view BigEntryHead = "Szybki Instalator, 1,5 GiB: =";
inline constexpr std::string_view BigEntryTail = "\r\nkoniec\r\n";
std::vector<uint8_t> BuildBigInstaller(const std::string& stubPath, const std::string& name, int64_t middleBytes);
int64_t BigEntrySize(int64_t middleBytes);
// The big entry's bytes from `offset` on, as many as `out` holds.
void BigEntryContents(int64_t middleBytes, int64_t offset, std::span<uint8_t> out);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
// A Linux path (of the build tree) as Wine's Z: drive shows it.
std::string WinePath(std::string path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace szybki::e2e
