// Fuzz target: any bytes as the settings record an installer carries before its payload. Beyond
// not crashing, a record read as valid holds only settings the builder could have written (they
// encode again, to a record that reads back the same), and one that is absent or damaged leaves
// the defaults alone. The input is taken once as it is and once with its CRC-32 made right, so
// the search gets past the checksum to the fields behind it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "format/crc32.h"
#include "format/settings_record.h"
#include "platform/bytes.h"

namespace {

using namespace szybki;

void Fault(const char* what) {
  std::fprintf(stderr, "settings record: %s\n", what);
  std::abort();
}

void CheckDecoded(const SettingsRecord& record) {
  InstallerSettings settings;
  const SettingsRecordState state = DecodeSettingsRecord(record, settings);
  if (state != SettingsRecordState::Valid) {
    if (settings != InstallerSettings{}) Fault("a record that is not valid changed the settings");
    return;
  }
  const Result<SettingsRecord> again = EncodeSettingsRecord(settings);
  if (!again) Fault("a valid record holds settings the builder refuses");
  InstallerSettings reread;
  if (DecodeSettingsRecord(*again, reread) != SettingsRecordState::Valid || reread != settings)
    Fault("the settings do not read back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsRecord record{};
  std::copy_n(data, std::min(size, record.size()), record.begin());
  CheckDecoded(record);
  PutLe32(record.data() + SettingsCrcOffset, Crc32Of(std::span<const uint8_t>(record.data(), SettingsCrcOffset)));
  CheckDecoded(record);
  return 0;
}
