// Writing and reading the settings record: every field is checked on the way in and on the way
// out, so a stub only ever runs with settings the builder could have written.
#include "format/settings_record.h"

#include <algorithm>
#include <string>

#include "format/crc32.h"
#include "format/entry_name.h"
#include "platform/bytes.h"
#include "platform/decimal.h"

namespace szybki {
namespace {

constexpr int LinkExtensionOffset = 12;
constexpr int FlagsOffset = 13;
constexpr uint8_t UninstallerFlag = 0x01;

bool KnownCodePage(uint16_t codePage) { return codePage == 1250 || codePage == 1251 || codePage == 1252; }

// What the encoder and decoder both ask of one text: its name in messages, the most bytes it may
// have, and whether a length of 0 is valid or a fault.
struct TextField {
  const char* what;
  size_t room;
  bool mayBeEmpty;
};

// The order is that of the texts in the record and must match TextsOf, since both loops pair the
// two by index. A change of order here changes the layout.
constexpr std::array<TextField, 5> TextFields{{
    {"title", MaxTitleBytes, false},
    {"exe", MaxExeBytes, false},
    {"folder", MaxFolderBytes, false},
    {"version", MaxVersionBytes, true},
    {"publisher", MaxPublisherBytes, true},
}};

// The pointers lead into `settings`, so they serve only while it lives. The decoder writes through
// them, which is why the parameter is not const.
std::array<std::string*, 5> TextsOf(InstallerSettings& settings) {
  return {&settings.title, &settings.exe, &settings.folder, &settings.version, &settings.publisher};
}

bool HasSeparator(std::string_view text) { return text.find_first_of("\\/") != std::string_view::npos; }

// The first problem of any text, or nullptr; `what` names the text.
const char* ProblemOf(const InstallerSettings& s, const char*& what) {
  // All five checks run before the loop, which then reports the first problem in this order. When
  // there is none, `what` stays as the caller set it.
  const std::pair<const char*, const char*> problems[] = {
      {"title", TitleProblem(s.title, s.links)},
      {"exe", ExeProblem(s.exe)},
      {"folder", FolderProblem(s.folder)},
      {"version", RegistryTextProblem(s.version)},
      {"publisher", RegistryTextProblem(s.publisher)},
  };
  for (const auto& [text, problem] : problems) {
    if (problem == nullptr) continue;
    what = text;
    return problem;
  }
  return nullptr;
}

}  // namespace

const char* LinkExtensionText(LinkExtension links) { return links == LinkExtension::Lnk ? ".lnk" : ".pif"; }

// The name rule is applied to the title with its extension, the file name a link gets. Separators
// are refused first because the name rule alone lets them through, as it does for an exe in a
// subfolder.
const char* TitleProblem(std::string_view title, LinkExtension links) {
  if (HasSeparator(title)) return "has a \"\\\" or \"/\", which would put the links in a folder";
  return EntryNameProblem(std::string(title) + LinkExtensionText(links));
}

const char* FolderProblem(std::string_view folder) {
  if (HasSeparator(folder)) return "has a \"\\\" or \"/\"; it must be one folder name, without separators";
  return EntryNameProblem(folder);
}

// No separator check here, unlike the title and folder: "BIN\EDYTOR.EXE" is a valid exe.
const char* ExeProblem(std::string_view exe) { return EntryNameProblem(exe); }

const char* RegistryTextProblem(std::string_view text) {
  for (char c : text) {
    // Without the cast, a letter such as 0xA3 would be negative where char is signed, and would
    // count as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "has a control character";
  }
  return nullptr;
}

Result<SettingsRecord> EncodeSettingsRecord(const InstallerSettings& settings) {
  if (!KnownCodePage(settings.codePage))
    return Fail(ErrorKind::Unsupported, "code page " + Decimal(settings.codePage) + " is not supported");
  // Zeroed at the start, so the 2 bytes at +14 and the rest after the texts are 0 without further
  // writes, and the CRC comes out the same for the same settings.
  SettingsRecord record{};
  std::copy(SettingsRecordMagic.begin(), SettingsRecordMagic.end(), record.begin());
  PutLe16(record.data() + 8, SettingsRecordVersion);
  PutLe16(record.data() + 10, settings.codePage);
  record[LinkExtensionOffset] = settings.links == LinkExtension::Lnk ? 1 : 0;
  record[FlagsOffset] = settings.uninstaller ? UninstallerFlag : 0;
  // TextsOf needs settings it may change, so it gets a copy; the texts are only read here.
  InstallerSettings copy = settings;
  size_t at = SettingsTextsOffset;
  const auto texts = TextsOf(copy);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = *texts[i];
    const TextField& field = TextFields[i];
    if (text.empty() && !field.mayBeEmpty)
      return Fail(ErrorKind::Unsupported, std::string("the ") + field.what + " is empty");
    // Must come before the copy below: it keeps the length within its one byte, and with the
    // header's static_assert it keeps `at` from reaching the CRC.
    if (text.size() > field.room)
      return Fail(ErrorKind::Unsupported, std::string("the ") + field.what + " has " + Decimal(text.size()) +
                                              " bytes; at most " + Decimal(field.room) + " fit");
    record[at++] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
    at += text.size();
  }
  const char* what = nullptr;
  // Runs after the loop, so a text that is empty or too long is reported as Unsupported before any
  // text is judged Unsafe.
  if (const char* problem = ProblemOf(settings, what))
    return Fail(ErrorKind::Unsafe, std::string("the ") + what + " " + problem);
  // Taken last, when every byte before SettingsCrcOffset is final.
  const uint32_t crc = Crc32Of(std::span<const uint8_t>(record.data(), SettingsCrcOffset));
  PutLe32(record.data() + SettingsCrcOffset, crc);
  return record;
}

namespace {

// How many of the magic's bytes are in place.
size_t MagicBytesInPlace(std::span<const uint8_t> bytes) {
  // Reads 8 bytes without a size check; DecodeSettingsRecord calls it only for a span of the full
  // record size.
  size_t same = 0;
  for (size_t i = 0; i < SettingsRecordMagic.size(); ++i) same += bytes[i] == SettingsRecordMagic[i] ? 1 : 0;
  return same;
}

// The fields of a record that carries the magic, into `settings`; false when one fails its check
// (`settings` then holds some of them).
bool FieldsOf(std::span<const uint8_t> bytes, InstallerSettings& settings) {
  if (GetLe16(bytes.data() + 8) != SettingsRecordVersion) return false;
  settings.codePage = GetLe16(bytes.data() + 10);
  if (!KnownCodePage(settings.codePage)) return false;
  const uint8_t links = bytes[LinkExtensionOffset];
  const uint8_t flags = bytes[FlagsOffset];
  // Values the encoder does not write are refused, not ignored: flags of 0x03 leave 0x02 after the
  // mask, so the record fails.
  if (links > 1 || (flags & ~UninstallerFlag) != 0) return false;
  settings.links = links == 1 ? LinkExtension::Lnk : LinkExtension::Pif;
  settings.uninstaller = (flags & UninstallerFlag) != 0;
  size_t at = SettingsTextsOffset;
  const auto texts = TextsOf(settings);
  for (size_t i = 0; i < texts.size(); ++i) {
    const size_t length = bytes[at++];
    const TextField& field = TextFields[i];
    // Checked before the bytes are taken. A title length of 49 fails against its room of 48, and
    // no text may reach into the CRC, so the next length byte is also read from inside the record.
    if (length > field.room || (length == 0 && !field.mayBeEmpty) || at + length > SettingsCrcOffset) return false;
    texts[i]->assign(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
  }
  const char* what = nullptr;
  // Even a record with a matching CRC has to pass the encoder's text checks. Which text failed is
  // dropped, as the caller only learns that the record is damaged.
  return ProblemOf(settings, what) == nullptr;
}

}  // namespace

SettingsRecordState DecodeSettingsRecord(std::span<const uint8_t> bytes, InstallerSettings& settings) {
  // A span of another size counts as having no magic, which also guards the fixed offsets read
  // below.
  const size_t inPlace = bytes.size() == SettingsRecordSize ? MagicBytesInPlace(bytes) : 0;
  // With 6 of the 8 bytes in place the record is Absent; with 7 it goes on and ends as Damaged in
  // the next test, which wants all 8.
  if (inPlace + 1 < SettingsRecordMagic.size()) return SettingsRecordState::Absent;
  // Fields go into a local first, as FieldsOf may fail halfway; the caller's settings change only
  // once the whole record is valid.
  InstallerSettings read;
  if (inPlace != SettingsRecordMagic.size() ||
      Crc32Of(bytes.first(SettingsCrcOffset)) != GetLe32(bytes.data() + SettingsCrcOffset) || !FieldsOf(bytes, read))
    return SettingsRecordState::Damaged;
  settings = std::move(read);
  return SettingsRecordState::Valid;
}

SettingsRecordState ReadSettingsRecord(InputFile& installer, InstallerSettings& settings) {
  SettingsRecord record;
  // The record ends exactly at PayloadOffset, so a file of that size is the shortest that can hold
  // one.
  if (installer.Size() < PayloadOffset || !installer.Seek(SettingsRecordOffset)) return SettingsRecordState::Absent;
  int32_t got = 0;
  // One Read may give fewer bytes than asked, so it repeats until the record is full. A result of
  // 0 ends it as Absent; otherwise a file that stops early would loop forever.
  while (got < SettingsRecordSize) {
    const Result<int32_t> n = installer.Read(record.data() + got, SettingsRecordSize - got);
    if (!n || *n <= 0) return SettingsRecordState::Absent;
    got += *n;
  }
  return DecodeSettingsRecord(record, settings);
}

}  // namespace szybki
