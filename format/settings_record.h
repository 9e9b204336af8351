// The settings record: the packager's InstallerSettings written into the stub's padding, at a
// fixed place just before the payload, so an installer is branded without recompiling its stub.
// An installer without a record runs with the defaults; one whose record carries the magic but
// fails its checks is damaged, and neither the stub nor the CLI reads it as "no record".
//
// Format notes. All integers are little-endian.
//
//   File offset SettingsRecordOffset (PayloadOffset - 512): SettingsRecordSize bytes
//     +0   8 bytes   SettingsRecordMagic
//     +8   2 bytes   layout version, SettingsRecordVersion; a reader refuses any other
//     +10  2 bytes   code page of the texts and of the payload's names (1250, 1251 or 1252)
//     +12  1 byte    link extension: 0 ".pif", 1 ".lnk"
//     +13  1 byte    flags: bit 0 writes the uninstaller; the others are 0
//     +14  2 bytes   0
//     +16  texts, each a length byte then its bytes, in this order: title, exe, folder, version,
//          publisher; each at most its Max*Bytes below, title, exe and folder never empty
//     ...  zeros up to +508
//     +508 4 bytes   CRC-32 of the bytes +0 .. +507
//   The stub must end at or before SettingsRecordOffset for a record to be written.
//   A record is there when at least 7 of the magic's 8 bytes are: one flipped byte in the magic is
//   damage, not an installer without settings (stub code matching 7 given bytes is no concern).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/installer_settings.h"
#include "format/payload_format.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

inline constexpr int32_t SettingsRecordSize = 512;
inline constexpr int32_t SettingsRecordOffset = PayloadOffset - SettingsRecordSize;
inline constexpr std::array<uint8_t, 8> SettingsRecordMagic{0xA7, 'S', 'z', 'U', 's', 't', 'a', 'w'};
inline constexpr uint16_t SettingsRecordVersion = 1;
inline constexpr int SettingsTextsOffset = 16;
inline constexpr int SettingsCrcOffset = SettingsRecordSize - 4;

// The room of each text in the record.
inline constexpr size_t MaxTitleBytes = 48;
inline constexpr size_t MaxExeBytes = MaxNameLength;
inline constexpr size_t MaxFolderBytes = 64;
inline constexpr size_t MaxVersionBytes = 32;
inline constexpr size_t MaxPublisherBytes = 64;

static_assert(SettingsTextsOffset + 5 + MaxTitleBytes + MaxExeBytes + MaxFolderBytes + MaxVersionBytes +
                      MaxPublisherBytes <=
                  SettingsCrcOffset,
              "every text fits at its full room");

using SettingsRecord = std::array<uint8_t, SettingsRecordSize>;

// Why a text cannot serve on the installing machine, as the end of a sentence about it ("has a
// control character"), or nullptr. The title with the links' extension is their file name, the
// folder is one folder name, the exe a packed file's name (all by the name rule of
// format/entry_name.h); the version and publisher are registry texts, without control characters.
const char* TitleProblem(std::string_view title, LinkExtension links);
const char* FolderProblem(std::string_view folder);
const char* ExeProblem(std::string_view exe);
const char* RegistryTextProblem(std::string_view text);

// ".pif" or ".lnk".
const char* LinkExtensionText(LinkExtension links);

// The record of `settings`; an Unsupported error when a text is empty where it may not be or
// longer than its room, or the code page is not one the installer knows; an Unsafe one when a
// text has one of the problems above.
Result<SettingsRecord> EncodeSettingsRecord(const InstallerSettings& settings);

// What a record's bytes are. Absent: no magic, no record (the defaults). Damaged: the magic, but
// no valid record (another layout version, a wrong CRC, a text running past the record or an
// unknown value) or a text with one of the problems above: a stub only ever runs with settings the
// builder could write. (A state, not an Error: the stub counts its bytes.)
enum class SettingsRecordState : uint8_t { Absent, Valid, Damaged };
inline constexpr const char* DamagedSettingsRecord = "the settings record is damaged (its CRC-32 or a field is wrong)";

// Fills `settings` from a Valid record; leaves it alone otherwise.
SettingsRecordState DecodeSettingsRecord(std::span<const uint8_t> bytes, InstallerSettings& settings);

// The record at SettingsRecordOffset of an installer file as above; Absent for a file too short
// to hold one or a failed read.
SettingsRecordState ReadSettingsRecord(InputFile& installer, InstallerSettings& settings);

// Whether an installer needs a record: settings other than the code page differ from the
// defaults, or a stored name holds a byte of 0x80 or more, whose letter only the record's code page
// tells (the installer converts every name from it). The defaults' texts are ASCII, the same bytes
// in every code page, so an installer whose names are ASCII too and that has no setting of its
// own keeps the bytes it has always had, whatever its code page.
inline bool NeedsSettingsRecord(const InstallerSettings& settings, bool namesBeyondAscii = false) {
  InstallerSettings withDefaultCodePage = settings;
  withDefaultCodePage.codePage = InstallerSettings{}.codePage;
  return namesBeyondAscii || withDefaultCodePage != InstallerSettings{};
}

// Whether a stored name or text holds a byte of 0x80 or more.
inline bool IsBeyondAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace szybki
