// The installer's version resource naming the packager's program instead of the builder: what
// Explorer's Properties, the UAC prompt and the installed-programs list show. Strings in UTF-16, so
// they read right whatever the machine's code page.
//
// Format notes (little-endian; every block starts 4-byte aligned): VS_VERSIONINFO is a tree of
// blocks, each wLength (the block's bytes with its children), wValueLength (a string value's
// UTF-16 units with its 0, else bytes), wType (1 text, 0 binary), its UTF-16 key with a 0, padding,
// its value, padding, its children. "VS_VERSION_INFO" holds the 52-byte VS_FIXEDFILEINFO, then
// "StringFileInfo" with one table "041504B0" (Polish, UTF-16) of the strings, and "VarFileInfo"
// with "Translation" = 0x0415, 1200.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace szybki {

// Texts in UTF-8; an empty one is left out.
struct ProgramIdentity {
  std::string title;      // ProductName, and FileDescription "Instalator TITLE" ("Dezinstalator TITLE")
  std::string version;    // ProductVersion and FileVersion; its leading numbers the fixed version
  std::string publisher;  // CompanyName, and LegalCopyright unless the copyright is given
  std::string copyright;  // LegalCopyright
};

// Which of the program's executables the resource describes. The uninstaller's also keeps the
// names that tell it is ours (InternalName "szybki-uninstaller", OriginalFilename "Odinstaluj.exe"):
// an --uninstaller-image is recognised by them.
enum class ProgramRole { Installer, Uninstaller };

// The VS_VERSIONINFO resource's bytes.
std::vector<uint8_t> VersionResource(const ProgramIdentity& identity, ProgramRole role = ProgramRole::Installer);

// The program (the stub or the uninstaller) with its version resource replaced by the program's
// (language and id kept); every other resource as it was.
Result<std::vector<uint8_t>> WithProgramIdentity(std::span<const uint8_t> program, const ProgramIdentity& identity,
                                                 ProgramRole role = ProgramRole::Installer);

// The program's icon (an .ico file's bytes) in place of the program's own (group 1 and its images),
// with as many of its images as keep the program at most `room` bytes: 16, 32 and 48 pixels first
// (the most colours first), then larger ones, a 256-pixel (PNG) one last. An Unsupported error,
// naming `what`, for a file that is no icon or leaves not even one image room.
Result<std::vector<uint8_t>> WithProgramIcon(std::span<const uint8_t> program, std::span<const uint8_t> icon,
                                             size_t room, const std::string& what);

}  // namespace szybki
