/*
 * Takes settings through the encoder and back, then breaks records in single places to see which
 * state the decoder gives. Branded() is the valid starting point from which the failing cases
 * depart by one change. Damage comes in two kinds: Flipped leaves the CRC wrong, while Resealed
 * makes it match again, so that the refusal must come from a field check. The last test puts a
 * record at its offset in an installer image and reads it through an InputFile.
 */
#include "format/settings_record.h"

#include <gtest/gtest.h>

#include "format/crc32.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"

namespace szybki {
namespace {

// Valid settings with a value in every field, among them letters beyond ASCII and an exe in a
// subfolder. Tests that change one field rely on the others passing their checks.
InstallerSettings Branded() {
  InstallerSettings s;
  // The literal is split after \xF3 because a hex escape takes every hex digit that follows, and
  // the "d" would be read as part of it.
  s.title =
      "Edytor \xA3\xF3"
      "d\x9F";  // "Edytor Łódź" in Windows-1250
  s.exe = "BIN\\EDYTOR.EXE";
  s.folder = "Edytor";
  s.links = LinkExtension::Lnk;
  s.uninstaller = true;
  s.version = "2.1.0";
  s.publisher = "Firma Sp. z o.o.";
  s.codePage = 1250;
  return s;
}

// A record with one byte changed and its CRC made right again: what only the field checks refuse.
SettingsRecord Resealed(SettingsRecord record, int offset, uint8_t value) {
  // `offset` must lie before SettingsCrcOffset, or the CRC written below would replace the changed
  // byte.
  record[offset] = value;
  const uint32_t crc = Crc32Of(std::span<const uint8_t>(record.data(), SettingsCrcOffset));
  PutLe32(record.data() + SettingsCrcOffset, crc);
  return record;
}

TEST(SettingsRecord, RoundTripsEveryField) {
  // Every text at its full room at once, the fullest record the layout has to take.
  InstallerSettings longest = Branded();
  longest.title.assign(MaxTitleBytes, 'T');
  longest.exe.assign(MaxExeBytes, 'E');
  longest.folder.assign(MaxFolderBytes, 'F');
  longest.version.assign(MaxVersionBytes, 'V');
  longest.publisher.assign(MaxPublisherBytes, 'P');
  // Defaults but for the code page: NeedsSettingsRecord would not ask for this record, yet it must
  // encode and decode like the others.
  InstallerSettings plain;
  plain.codePage = 1251;
  for (const InstallerSettings& settings : {InstallerSettings{}, Branded(), longest, plain}) {
    const auto record = EncodeSettingsRecord(settings);
    ASSERT_TRUE(record) << record.error().message;
    InstallerSettings decoded;
    ASSERT_EQ(DecodeSettingsRecord(*record, decoded), SettingsRecordState::Valid);
    EXPECT_EQ(decoded, settings);
  }
}

TEST(SettingsRecord, OnlyOtherSettingsThanTheDefaultsNeedARecord) {
  EXPECT_FALSE(NeedsSettingsRecord(InstallerSettings{}));
  InstallerSettings lnk;
  lnk.links = LinkExtension::Lnk;
  EXPECT_TRUE(NeedsSettingsRecord(lnk));
  InstallerSettings cyrillic;
  // NeedsSettingsRecord puts the default code page back before it compares, so this difference
  // alone does not count.
  cyrillic.codePage = 1251;  // the defaults' ASCII texts read the same in it
  EXPECT_FALSE(NeedsSettingsRecord(cyrillic));
  EXPECT_TRUE(NeedsSettingsRecord(Branded()));
}

TEST(SettingsRecord, RefusesWhatItCannotHold) {
  struct Case {
    const char* what;
    void (*change)(InstallerSettings&);
    const char* message;
  };
  // The long texts are one byte past their room, so the messages show the limits plus one: 49 for
  // a title of 48, 82 for an exe of 81, 65 for a publisher of 64.
  const Case cases[] = {
      {"empty title", [](InstallerSettings& s) { s.title.clear(); }, "the title is empty"},
      {"empty exe", [](InstallerSettings& s) { s.exe.clear(); }, "the exe is empty"},
      {"empty folder", [](InstallerSettings& s) { s.folder.clear(); }, "the folder is empty"},
      {"long title", [](InstallerSettings& s) { s.title.assign(MaxTitleBytes + 1, 'T'); }, "the title has 49 bytes"},
      {"long exe", [](InstallerSettings& s) { s.exe.assign(MaxExeBytes + 1, 'E'); }, "the exe has 82 bytes"},
      {"long publisher", [](InstallerSettings& s) { s.publisher.assign(MaxPublisherBytes + 1, 'P'); },
       "the publisher has 65 bytes"},
      {"code page", [](InstallerSettings& s) { s.codePage = 437; }, "code page 437"},
  };
  for (const Case& c : cases) {
    InstallerSettings settings = Branded();
    c.change(settings);
    const auto record = EncodeSettingsRecord(settings);
    ASSERT_FALSE(record) << c.what;
    EXPECT_EQ(record.error().kind, ErrorKind::Unsupported) << c.what;
    // The expected text is only part of the message, which for a long text goes on to say how many
    // bytes fit.
    EXPECT_NE(record.error().message.find(c.message), std::string::npos) << c.what << ": " << record.error().message;
  }
}

// Changes one bit and leaves the CRC as it was, so a flip before SettingsCrcOffset no longer
// matches it.
SettingsRecord Flipped(SettingsRecord record, int offset) {
  record[offset] ^= 0x20;
  return record;
}

// Bytes without the magic are no record (the defaults); bytes with it, or with all but one of its
// bytes, that fail any check are damage, never the defaults: a flipped byte once turned a Cyrillic
// exe name into a Central European one and dropped the uninstaller without a word.
TEST(SettingsRecord, NoMagicIsNoRecordAndAnyOtherInvalidRecordIsDamage) {
  const SettingsRecord good = *EncodeSettingsRecord(Branded());
  // The offset of the title's length byte, not a length: the title is the first text, so its
  // length byte opens the texts.
  const int titleLength = SettingsTextsOffset;
  SettingsRecord stubCode;
  stubCode.fill(0xCC);
  // Two different bytes of the magic are off, which leaves 6 of 8 in place, one too few to count
  // as a damaged record.
  SettingsRecord twoOff = Flipped(Flipped(good, 0), 5);
  struct Case {
    const char* what;
    SettingsRecord bytes;
    bool damaged;
  };
  // The flip at SettingsTextsOffset + 3 turns the "y" of "Edytor" into "Y", still a valid title,
  // so only the CRC can tell. In the resealed cases the CRC matches: 0xB5 as the low byte turns
  // 1250 (0x04E2) into 1205 (0x04B5), and the flags 0x03 carry a bit beyond the uninstaller's.
  const Case cases[] = {
      {"zeros, as a stub's padding", SettingsRecord{}, false},
      {"a stub's code", stubCode, false},
      {"two bytes of the magic changed", twoOff, false},
      {"one byte of the magic flipped", Flipped(good, 3), true},
      {"a flipped byte in a text", Flipped(good, SettingsTextsOffset + 3), true},
      {"a flipped code page", Flipped(good, 11), true},
      {"a flipped flag", Flipped(good, 13), true},
      {"a flipped CRC", Flipped(good, SettingsCrcOffset), true},
      {"another layout version", Resealed(good, 8, 2), true},
      {"unknown code page", Resealed(good, 10, 0xB5), true},
      {"unknown link extension", Resealed(good, 12, 2), true},
      {"unknown flag", Resealed(good, 13, 0x03), true},
      {"an empty title", Resealed(good, titleLength, 0), true},
      {"a title past its room", Resealed(good, titleLength, MaxTitleBytes + 1), true},
  };
  for (const Case& c : cases) {
    InstallerSettings settings;
    EXPECT_EQ(DecodeSettingsRecord(c.bytes, settings),
              c.damaged ? SettingsRecordState::Damaged : SettingsRecordState::Absent)
        << c.what;
    // Holds for damage found late as well: the decoder fills its own copy and hands it over only
    // when the record is valid.
    EXPECT_EQ(settings, InstallerSettings{}) << c.what;
  }
  InstallerSettings settings;
  // The magic is whole here, but one byte is missing at the end; the size is tested first, so this
  // is Absent and not Damaged.
  EXPECT_EQ(DecodeSettingsRecord(std::span<const uint8_t>(good.data(), good.size() - 1), settings),
            SettingsRecordState::Absent)
      << "short";
}

// Texts that would take the stub out of the target folder, or out of the links' folders, or make
// names Windows refuses: the builder cannot write them, and a record that holds them (made by
// hand, CRC and all) is damage: the stub ends as on damaged data.
TEST(SettingsRecord, UnsafeTextsAreNeitherWrittenNorRead) {
  struct Case {
    const char* what;
    void (*change)(InstallerSettings&);
    const char* message;
  };
  // Each text is non-empty and within its room, so the encoder gets past its Unsupported checks
  // and the name or control character rule has to refuse it. "CON" is judged as "CON.lnk", since
  // Branded() uses that extension.
  const Case cases[] = {
      {"folder outside Program Files", [](InstallerSettings& s) { s.folder = ".."; }, "the folder has a \".\" or"},
      {"folder of two levels", [](InstallerSettings& s) { s.folder = "A\\B"; }, "must be one folder name"},
      {"folder ending in a dot", [](InstallerSettings& s) { s.folder = "Gra."; }, "ending in a dot"},
      {"exe outside the target", [](InstallerSettings& s) { s.exe = "..\\..\\cmd.exe"; }, "the exe has a"},
      {"exe on another drive", [](InstallerSettings& s) { s.exe = "C:\\x.exe"; }, "the exe has a drive"},
      {"title with a folder", [](InstallerSettings& s) { s.title = "..\\..\\Startup\\x"; }, "put the links in a"},
      {"title of a device", [](InstallerSettings& s) { s.title = "CON"; }, "the title names a reserved device"},
      {"title with a colon", [](InstallerSettings& s) { s.title = "a:b"; }, "the title has a drive or a colon"},
      {"publisher with a line break", [](InstallerSettings& s) { s.publisher = "a\r\nb"; },
       "the publisher has a control"},
  };
  for (const Case& c : cases) {
    InstallerSettings settings = Branded();
    c.change(settings);
    const auto refused = EncodeSettingsRecord(settings);
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(refused.error().kind, ErrorKind::Unsafe) << c.what;
    EXPECT_NE(refused.error().message.find(c.message), std::string::npos) << c.what << ": " << refused.error().message;

    // The same bytes, sealed by hand: a layout-valid record the stub must not take.
    InstallerSettings safe = Branded();
    // Fillers of the same lengths give a record whose length bytes and offsets already fit the
    // refused texts, so only the text bytes have to be replaced. The version needs no filler, as
    // no case changes it.
    safe.folder.assign(settings.folder.size(), 'f');
    safe.exe.assign(settings.exe.size(), 'e');
    safe.title.assign(settings.title.size(), 't');
    safe.publisher.assign(settings.publisher.size(), 'p');
    SettingsRecord record = *EncodeSettingsRecord(safe);
    size_t at = SettingsTextsOffset;
    // The same order as in the record; `at` walks it as the decoder does, standing on each length
    // byte with the text one byte further.
    for (const std::string* text :
         {&settings.title, &settings.exe, &settings.folder, &settings.version, &settings.publisher}) {
      std::copy(text->begin(), text->end(), record.begin() + static_cast<std::ptrdiff_t>(at + 1));
      at += 1 + text->size();
    }
    // Sealed again after the overwrite; otherwise the CRC would refuse the record and the text
    // checks would go untested.
    PutLe32(record.data() + SettingsCrcOffset, Crc32Of(std::span<const uint8_t>(record.data(), SettingsCrcOffset)));
    InstallerSettings decoded;
    EXPECT_EQ(DecodeSettingsRecord(record, decoded), SettingsRecordState::Damaged) << c.what;
  }
}

TEST(SettingsRecord, IsReadFromItsPlaceInTheInstaller) {
  // Zeros where the record would be, as in a stub's padding: no magic, so the first read is
  // Absent.
  std::vector<uint8_t> installer(PayloadOffset + 100, 0);
  InstallerSettings read;
  MemoryInputFile plain(installer);
  EXPECT_EQ(ReadSettingsRecord(plain, read), SettingsRecordState::Absent);
  const SettingsRecord record = *EncodeSettingsRecord(Branded());
  std::copy(record.begin(), record.end(), installer.begin() + SettingsRecordOffset);
  MemoryInputFile branded(installer);
  EXPECT_EQ(ReadSettingsRecord(branded, read), SettingsRecordState::Valid);
  EXPECT_EQ(read, Branded());
  // One byte short of PayloadOffset cuts off the record's last byte. The magic is still in the
  // file, but the size check answers Absent before anything is read.
  installer.resize(PayloadOffset - 1);
  MemoryInputFile cut(installer);
  EXPECT_EQ(ReadSettingsRecord(cut, read), SettingsRecordState::Absent);
}

}  // namespace
}  // namespace szybki
