// The installer, written in one pass: stub, padding, header, then each entry in plan order, its
// block streamed to the file (or, for a small file made ahead on another thread, copied from
// memory), a large file's segment map after its stream, and its record filled in once the block
// is complete, so memory does not grow with a file's size; last the integrity table for the
// entries whose names leave no room for a tag.
#include "pack/installer_builder.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "format/archive_index.h"
#include "format/archive_writer.h"
#include "format/crc32.h"
#include "format/crc32_combine.h"
#include "format/payload_format.h"
#include "format/segment_map.h"
#include "format/settings_record.h"
#include "format/uninstaller_image.h"
#include "lzh/parallel_for.h"
#include "pack/ahead_encoder.h"
#include "pack/pe_image.h"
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

// The uninstaller after the archive, where every reader of the archive has stopped.
Status WriteUninstallerImage(OutputStream& out, std::span<const uint8_t> image) {
  const auto header = UninstallerImageHeader(static_cast<uint32_t>(image.size()), Crc32Of(image));
  if (Status put = out.Write(header.data(), static_cast<int32_t>(header.size())); !put) return put;
  return out.Write(image.data(), static_cast<int32_t>(image.size()));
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

// Makes an entry's stream into `stream`: the encoder's run, or a copy of a stream made ahead.
using MakeStreamFn = std::function<Result<MadeStream>(OutputStream& stream)>;

// One entry at `offset`, the end of what is written so far. Returns its PackedSize.
Result<int32_t> WriteEntry(OutputFile& out, int64_t offset, ArchiveWriter& writer, EntrySource& entry,
                           const MakeStreamFn& make) {
  EntryHead head{};
  if (Status put = out.Write(head.data(), static_cast<int32_t>(head.size())); !put) return std::unexpected(put.error());
  Crc32OutputStream stream(&out);
  Result<MadeStream> made = make(stream);
  if (!made) return std::unexpected(made.error());
  if (!made->segments.empty()) {
    const std::vector<uint8_t> map = SegmentMapBytes(made->segments);
    if (Status put = stream.Write(map.data(), static_cast<int32_t>(map.size())); !put)
      return std::unexpected(put.error());
  }
  if (stream.Written() > INT32_MAX - PackedBlockPrefixSize)
    return Fail(ErrorKind::Unsupported, entry.Name() + ": its packed data is larger than the 2 GiB an entry can hold");
  const auto packedSize = static_cast<int32_t>(stream.Written() + PackedBlockPrefixSize);
  auto record = writer.RecordFor(entry.Name(), packedSize, CrcsAfterStream(entry.Name(), *made, stream));
  if (!record) return std::unexpected(record.error());
  std::copy(record->begin(), record->end(), head.begin());
  PutLe32(head.data() + EntryRecordSize, static_cast<uint32_t>(made->unpackedBytes));
  if (Status put = out.WriteAt(offset, head.data(), static_cast<int32_t>(head.size())); !put)
    return std::unexpected(put.error());
  return packedSize;
}

// Planned bytes of small entries made ahead and not yet written, at most: with the workers'
// own tables this bounds what packing many small files holds.
constexpr int64_t AheadBudgetBytes = int64_t{64} << 20;
// Workers for small entries when the thread count is left to the machine: every hardware thread.
constexpr int MaxAheadThreads = 256;

// Writes the entries in plan order. Runs of small independent entries are made ahead on every
// thread (an entry each) while the writer takes them in order; a large entry is made on the
// writer's turn, parsed in parallel within itself.
class EntryWriter {
 public:
  // threads: 0 for every hardware thread.
  EntryWriter(OutputFile& out, ArchiveWriter& writer, BuildCounters& counters,
              const std::function<void(const BuildCounters&)>& progress, int threads)
      : out_(out),
        writer_(writer),
        counters_(counters),
        progress_(progress),
        threads_(threads),
        aheadThreads_(threads > 0 ? threads : WorkerThreads(MaxAheadThreads)) {}

  Status WriteAll(EntryPlan& plan) {
    for (size_t i = 0; i < plan.size();) {
      const size_t run = AheadRun(plan, i);
      if (Status s = run > 1 ? WriteAhead(std::span(plan).subspan(i, run)) : WriteInOrder(*plan[i]); !s) return s;
      i += std::max<size_t>(run, 1);
    }
    return {};
  }

 private:
  // The number of entries from `first` on that may be made ahead.
  size_t AheadRun(const EntryPlan& plan, size_t first) const {
    if (aheadThreads_ == 1) return 0;
    size_t end = first;
    while (end < plan.size() && plan[end]->Independent() && plan[end]->UnpackedBytes() <= AheadEntryBytes) ++end;
    return end - first;
  }

  Status WriteInOrder(EntrySource& entry) {
    const int64_t before = counters_.bytesIn;
    counters_.current = entry.Name();
    return Written(entry, WriteEntry(out_, offset_, writer_, entry, [&](OutputStream& stream) {
                     return entry.WriteStream(
                         stream,
                         [&](int64_t taken) {
                           counters_.bytesIn = before + taken;
                           Report();
                         },
                         threads_);
                   }));
  }

  Status WriteAhead(std::span<const std::unique_ptr<EntrySource>> run) {
    AheadEncoder ahead(run, aheadThreads_, AheadBudgetBytes);
    for (size_t i = 0; i < run.size(); ++i) {
      counters_.current = run[i]->Name();
      AheadStream made = ahead.Take(i);
      if (made.tooLarge) {
        if (Status s = WriteInOrder(*run[i]); !s) return s;
        continue;
      }
      Status written = Written(*run[i], WriteEntry(out_, offset_, writer_, *run[i],
                                                   [&](OutputStream& stream) { return Copied(made, stream); }));
      if (!written) return written;
    }
    return {};
  }

  static Result<MadeStream> Copied(const AheadStream& made, OutputStream& stream) {
    if (!made.made) return made.made;
    if (Status put = stream.Write(made.bytes.data(), static_cast<int32_t>(made.bytes.size())); !put)
      return std::unexpected(put.error());
    return made.made;
  }

  // Counts an entry written (or passes its error on).
  Status Written(const EntrySource& entry, const Result<int32_t>& packedSize) {
    if (!packedSize) return std::unexpected(packedSize.error());
    offset_ += EntryRecordSize + int64_t{*packedSize};
    counters_.bytesIn = counters_.bytesDoneIn + entry.UnpackedBytes();
    counters_.bytesDoneIn = counters_.bytesIn;
    counters_.bytesOut += *packedSize;
    ++counters_.filesDone;
    Report();
    return {};
  }

  void Report() {
    if (progress_) progress_(counters_);
  }

  OutputFile& out_;
  ArchiveWriter& writer_;
  BuildCounters& counters_;
  const std::function<void(const BuildCounters&)>& progress_;
  int threads_;       // for a large entry: the encoder's own choice when 0
  int aheadThreads_;  // workers for the small ones
  int64_t offset_ = int64_t{PayloadOffset} + ArchiveHeaderSize;
};

}  // namespace

Status CheckStubSize(int64_t size, bool withSettings) {
  const int32_t room = withSettings ? SettingsRecordOffset : PayloadOffset;
  if (size <= room) return {};
  return Fail(ErrorKind::Unsupported, "the stub has " + std::to_string(size) + " bytes; at most " +
                                          std::to_string(room) + " fit before the payload" +
                                          (withSettings ? " and the installer's settings" : ""));
}

Status BuildInstaller(FileSystem& fs, const std::string& outPath, std::span<const uint8_t> stub, EntryPlan& plan,
                      const std::function<void(const BuildCounters&)>& progress, const InstallerSettings& settings,
                      int threads, const InstallerExtras& extras) {
  std::optional<SettingsRecord> record;
  bool namesBeyondAscii = false;
  for (const auto& entry : plan) namesBeyondAscii = namesBeyondAscii || IsBeyondAscii(entry->Name());
  if (NeedsSettingsRecord(settings, namesBeyondAscii)) {
    auto encoded = EncodeSettingsRecord(settings);
    if (!encoded) return std::unexpected(encoded.error());
    record = *encoded;
  }
  if (Status fits = CheckStubSize(static_cast<int64_t>(stub.size()), record.has_value()); !fits) return fits;
  if (plan.size() > static_cast<size_t>(INT32_MAX))
    return Fail(ErrorKind::Unsupported, "too many files for one installer");
  if (settings.uninstaller && (extras.uninstaller.empty() || extras.uninstaller.size() > MaxUninstallerImage))
    return Fail(ErrorKind::Usage, "an installer with the uninstaller needs the uninstaller program to carry");
  // The checksum is of the whole installer. (A stub that is no PE file, as some tests use, gets none.)
  Result<PeLayout> layout = ReadPeLayout(stub, "the stub");
  const uint64_t checksumAt = layout ? layout->checksumOffset : UINT64_MAX;
  std::vector<uint8_t> zeroedSum(stub.begin(), stub.end());
  if (layout) PutLe32(zeroedSum.data() + layout->checksumOffset, 0);
  BuildCounters counters = PlannedCounters(plan);
  auto write = [&](OutputFile& file) -> Status {
    PeChecksumOutputFile out(file, checksumAt);
    if (auto put = WritePaddedStub(out, zeroedSum, record); !put) return put;
    ArchiveWriter writer(out);
    if (auto header = writer.WriteHeader(counters.filesTotal); !header) return header;
    if (Status s = EntryWriter(out, writer, counters, progress, threads).WriteAll(plan); !s) return s;
    if (Status s = writer.Finish(); !s) return s;
    if (settings.uninstaller) {
      if (Status s = WriteUninstallerImage(out, extras.uninstaller); !s) return s;
    }
    return layout ? out.Finish(layout->checksumOffset) : Status{};
  };
  Result<FolderAndName> at = OpenFolderOf(fs, outPath);
  if (!at) return std::unexpected(at.error());
  Result<TemporaryFile> temporary = CreateTemporaryIn(fs, *at->folder, at->name);
  if (!temporary) return std::unexpected(temporary.error());
  Status written = write(*temporary->file);
  if (written && extras.beforeRename) {
    written = temporary->file->Close();
    if (written) written = extras.beforeRename(at->folder->Path() + temporary->name);
  }
  return FinishTemporary(*at->folder, *temporary, std::move(written));
}

}  // namespace szybki
