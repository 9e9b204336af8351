// The installer, written in one pass: stub, padding, header, then each entry as it is made,
// tagged for integrity wherever its name leaves room.
#include "pack/installer_builder.h"

#include <vector>

#include "format/payload_format.h"
#include "format/archive_writer.h"
#include "platform/atomic_file.h"

namespace szybki {

namespace {

Status WritePaddedStub(OutputStream& out, std::span<const uint8_t> stub) {
  if (auto put = out.Write(stub.data(), static_cast<int32_t>(stub.size())); !put) return put;
  std::vector<uint8_t> zeros(PayloadOffset - stub.size(), 0);
  return out.Write(zeros.data(), static_cast<int32_t>(zeros.size()));
}

BuildCounters PlannedCounters(const EntryPlan& plan) {
  BuildCounters counters;
  counters.filesTotal = static_cast<int>(plan.size());
  for (const auto& entry : plan) counters.bytesTotal += entry->UnpackedBytes();
  return counters;
}

Status WriteEntries(ArchiveWriter& writer, EntryPlan& plan, BuildCounters& counters,
                    const std::function<void(const BuildCounters&)>& progress) {
  auto report = [&] { if (progress) progress(counters); };
  for (auto& entry : plan) {
    const int64_t before = counters.bytesIn;
    counters.current = entry->Name();
    MemoryStream block;
    Result<uint32_t> crc = entry->MakeBlock(block, [&](int64_t taken) { counters.bytesIn = before + taken; report(); });
    if (!crc) return std::unexpected(crc.error());
    if (auto written = writer.WriteEntry(entry->Name(), block.Bytes(), *crc); !written) return written;
    counters.bytesIn = before + entry->UnpackedBytes();
    counters.bytesDoneIn = counters.bytesIn;
    counters.bytesOut += block.Size();
    ++counters.filesDone;
    report();
  }
  return {};
}

}  // namespace

Status CheckStubSize(int64_t size) {
  if (size <= PayloadOffset) return {};
  return Fail(ErrorKind::Usage, "the stub has " + std::to_string(size) + " bytes; at most " + std::to_string(PayloadOffset) +
                                    " fit before the payload");
}

Status BuildInstaller(FileSystem& fs, const std::string& outPath, std::span<const uint8_t> stub, EntryPlan& plan,
                      const std::function<void(const BuildCounters&)>& progress) {
  if (Status fits = CheckStubSize(static_cast<int64_t>(stub.size())); !fits) return fits;
  if (plan.size() > static_cast<size_t>(INT32_MAX)) return Fail(ErrorKind::Usage, "too many files for one installer");
  BuildCounters counters = PlannedCounters(plan);
  return WriteFileAtomically(fs, outPath, [&](OutputStream& out) -> Status {
    if (auto put = WritePaddedStub(out, stub); !put) return put;
    ArchiveWriter writer(out);
    if (auto header = writer.WriteHeader(counters.filesTotal); !header) return header;
    return WriteEntries(writer, plan, counters, progress);
  });
}

}  // namespace szybki
