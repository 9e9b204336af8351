// The installer, written in one pass: stub, padding, header, then each entry as it is made, its
// block streamed to the file and its record filled in once the block is complete, so memory does
// not grow with a file's size; last the integrity table for the entries whose names leave no
// room for a tag.
#include "pack/installer_builder.h"

#include <climits>
#include <optional>
#include <vector>

#include "format/archive_index.h"
#include "format/archive_writer.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "format/settings_record.h"
#include "pack/crc32_combine.h"
#include "platform/atomic_file.h"
#include "platform/bytes.h"

namespace szybki {

namespace {

// The stub, zeros up to the payload, and in their last bytes the settings record when there is one.
Status WritePaddedStub(OutputStream& out, std::span<const uint8_t> stub, const std::optional<SettingsRecord>& record) {
  if (auto put = out.Write(stub.data(), static_cast<int32_t>(stub.size())); !put) return put;
  const size_t end = record ? SettingsRecordOffset : PayloadOffset;
  std::vector<uint8_t> zeros(end - stub.size(), 0);
  if (auto put = out.Write(zeros.data(), static_cast<int32_t>(zeros.size())); !put || !record) return put;
  return out.Write(record->data(), SettingsRecordSize);
}

BuildCounters PlannedCounters(const EntryPlan& plan) {
  BuildCounters counters;
  counters.filesTotal = static_cast<int>(plan.size());
  for (const auto& entry : plan) counters.bytesTotal += entry->UnpackedBytes();
  return counters;
}

// The record and the block's size prefix: written as zeros ahead of the stream, filled in after.
using EntryHead = std::array<uint8_t, EntryRecordSize + PackedBlockPrefixSize>;

// The tag's packed CRC-32 from the stream's own: the name, the unpacked CRC and the prefix come
// before the stream in it, and are known only once the stream is complete.
EntryCrcs CrcsAfterStream(const std::string& name, const MadeStream& made, const Crc32OutputStream& stream) {
  uint8_t prefix[PackedBlockPrefixSize];
  PutLe32(prefix, static_cast<uint32_t>(made.unpackedBytes));
  Crc32 head = TagCrcStart(name, made.unpackedCrc);
  head.Update(prefix, sizeof prefix);
  return {Crc32Combine(head.Value(), stream.Crc(), stream.Written()), made.unpackedCrc};
}

// One entry at `offset`, the end of what is written so far. Returns its PackedSize.
Result<int32_t> WriteEntry(OutputFile& out, int64_t offset, ArchiveWriter& writer, EntrySource& entry,
                           const std::function<void(int64_t)>& progress) {
  EntryHead head{};
  if (Status put = out.Write(head.data(), static_cast<int32_t>(head.size())); !put) return std::unexpected(put.error());
  Crc32OutputStream stream(&out);
  Result<MadeStream> made = entry.WriteStream(stream, progress);
  if (!made) return std::unexpected(made.error());
  if (stream.Written() > INT32_MAX - PackedBlockPrefixSize)
    return Fail(ErrorKind::Usage, entry.Name() + ": its packed data is larger than the 2 GiB an entry can hold");
  const auto packedSize = static_cast<int32_t>(stream.Written() + PackedBlockPrefixSize);
  auto record = writer.RecordFor(entry.Name(), packedSize, CrcsAfterStream(entry.Name(), *made, stream));
  if (!record) return std::unexpected(record.error());
  std::copy(record->begin(), record->end(), head.begin());
  PutLe32(head.data() + EntryRecordSize, static_cast<uint32_t>(made->unpackedBytes));
  if (Status put = out.WriteAt(offset, head.data(), static_cast<int32_t>(head.size())); !put)
    return std::unexpected(put.error());
  return packedSize;
}

Status WriteEntries(OutputFile& out, ArchiveWriter& writer, EntryPlan& plan, BuildCounters& counters,
                    const std::function<void(const BuildCounters&)>& progress) {
  auto report = [&] {
    if (progress) progress(counters);
  };
  int64_t offset = int64_t{PayloadOffset} + ArchiveHeaderSize;
  for (auto& entry : plan) {
    const int64_t before = counters.bytesIn;
    counters.current = entry->Name();
    Result<int32_t> packedSize = WriteEntry(out, offset, writer, *entry, [&](int64_t taken) {
      counters.bytesIn = before + taken;
      report();
    });
    if (!packedSize) return std::unexpected(packedSize.error());
    offset += EntryRecordSize + int64_t{*packedSize};
    counters.bytesIn = before + entry->UnpackedBytes();
    counters.bytesDoneIn = counters.bytesIn;
    counters.bytesOut += *packedSize;
    ++counters.filesDone;
    report();
  }
  return writer.Finish();
}

}  // namespace

Status CheckStubSize(int64_t size, bool withSettings) {
  const int32_t room = withSettings ? SettingsRecordOffset : PayloadOffset;
  if (size <= room) return {};
  return Fail(ErrorKind::Unsupported, "the stub has " + std::to_string(size) + " bytes; at most " +
                                          std::to_string(room) + " fit before the payload" +
                                          (withSettings ? " and the installer's settings" : ""));
}

Status BuildInstaller(FileSystem& fs, const std::string& outPath, std::span<const uint8_t> stub, EntryPlan& plan,
                      const std::function<void(const BuildCounters&)>& progress, const InstallerSettings& settings) {
  std::optional<SettingsRecord> record;
  if (NeedsSettingsRecord(settings)) {
    auto encoded = EncodeSettingsRecord(settings);
    if (!encoded) return std::unexpected(encoded.error());
    record = *encoded;
  }
  if (Status fits = CheckStubSize(static_cast<int64_t>(stub.size()), record.has_value()); !fits) return fits;
  if (plan.size() > static_cast<size_t>(INT32_MAX))
    return Fail(ErrorKind::Unsupported, "too many files for one installer");
  BuildCounters counters = PlannedCounters(plan);
  return WriteFileAtomically(fs, outPath, [&](OutputFile& out) -> Status {
    if (auto put = WritePaddedStub(out, stub, record); !put) return put;
    ArchiveWriter writer(out);
    if (auto header = writer.WriteHeader(counters.filesTotal); !header) return header;
    return WriteEntries(out, writer, plan, counters, progress);
  });
}

}  // namespace szybki
