// Segment jobs: each decodes its stretch of the stream into its stretch of the file through a
// buffer of its own, folding its bytes into a CRC-32; the reader's thread joins the CRC-32s in
// order and falls back to the whole entry when anything is off.
#include "extract/entry_segments.h"

#include <algorithm>
#include <new>
#include <optional>

#include "format/crc32.h"
#include "format/crc32_combine.h"
#include "format/payload_format.h"

namespace szybki {

// Writes what it is given at its place in the entry's file, from `at` on, in large pieces.
class SegmentedEntry::PlacedOutput final : public OutputStream {
 public:
  PlacedOutput(SegmentedEntry& owner, int64_t at) : owner_(owner), at_(at) {}
  bool Ready() const { return buffer_ != nullptr; }
  Status Write(const void* data, int32_t n) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
      const int32_t room = std::min(n, BufferBytes - held_);
      std::copy(bytes, bytes + room, buffer_.get() + held_);
      held_ += room;
      bytes += room;
      n -= room;
      if (held_ == BufferBytes) {
        if (Status put = Flush(); !put) return put;
      }
    }
    return {};
  }
  Status Flush() {
    if (held_ == 0) return {};
    std::lock_guard lock(owner_.writing_);
    Status put = owner_.out_->WriteAt(at_, buffer_.get(), held_);
    at_ += held_;
    held_ = 0;
    return put;
  }

 private:
  static constexpr int32_t BufferBytes = 256 * 1024;
  SegmentedEntry& owner_;
  int64_t at_;
  std::unique_ptr<uint8_t[]> buffer_{new (std::nothrow) uint8_t[BufferBytes]};
  int32_t held_ = 0;
};

void SegmentedEntry::Job::Run(InputFile& installer) {
  result = installer.Seek(owner->entry_.BlockOffset() + PackedBlockPrefixSize);
  if (!result) return;
  std::optional<PlacedOutput> placed;  // only where the bytes are written
  if (owner->out_) placed.emplace(*owner, output);
  if (placed && !placed->Ready()) {
    result = Fail(ErrorKind::OutOfMemory, "out of memory for a segment's buffer");
    return;
  }
  Crc32OutputStream checked(placed ? &*placed : nullptr);
  result = LzhDecodeSegment(installer, owner->streamBytes_, segment, checked);
  if (result && placed) result = placed->Flush();
  crc = checked.Crc();
}

SegmentedEntry::SegmentedEntry(const ArchiveEntry& entry, const SegmentMap& map, OutputFile* out)
    : entry_(entry), streamBytes_(map.streamBytes), out_(out), jobs_(map.starts.size() + 1) {
  SegmentStart start;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    const bool last = i + 1 == jobs_.size();
    const SegmentStart next = last ? SegmentStart{-1, entry.unpackedSize} : map.starts[i];
    Job& job = jobs_[i];
    job.owner = this;
    job.output = start.output;
    job.segment = {start.bit, next.bit, next.output - start.output};
    job.bytes = job.segment.outputBytes;
    start = next;
  }
}

std::unique_ptr<SegmentedEntry> SegmentedEntry::Plan(const ArchiveEntry& entry, InputFile& installer, OutputFile* out) {
  if (!entry.tagged) return nullptr;
  Result<SegmentMap> map = ReadSegmentMap(installer, entry);
  if (!map || map->starts.empty()) return nullptr;
  return std::unique_ptr<SegmentedEntry>(new SegmentedEntry(entry, *map, out));
}

void SegmentedEntry::Submit(DecodeQueue& queue) {
  for (Job& job : jobs_) queue.Submit(job);
}

Status SegmentedEntry::Finish(DecodeQueue& queue, InputFile& installer) {
  bool decoded = true;
  uint32_t crc = 0;  // of no bytes
  for (Job& job : jobs_) {
    queue.Wait(job);
    decoded = decoded && job.result.has_value();
    crc = Crc32Combine(crc, job.crc, job.segment.outputBytes);
  }
  if (decoded && crc == entry_.unpackedCrc) return {};
  return DecodeWhole(installer);
}

void SegmentedEntry::Drop(DecodeQueue& queue) {
  for (Job& job : jobs_) queue.Wait(job);
}

// The entry as one piece, as every reader decodes it, so that a failure is reported just as it is
// without segments, and a map that misled its segments (a crafted one: the packed CRC-32 holds)
// costs time, never the right bytes.
Status SegmentedEntry::DecodeWhole(InputFile& installer) {
  if (!out_) {
    NullOutputStream nowhere;
    return DecodeEntry(entry_, installer, nowhere);
  }
  PlacedOutput placed(*this, 0);
  if (!placed.Ready()) return Fail(ErrorKind::OutOfMemory, "out of memory for a segment's buffer");
  Status decoded = DecodeEntry(entry_, installer, placed);
  return decoded ? placed.Flush() : decoded;
}

}  // namespace szybki
