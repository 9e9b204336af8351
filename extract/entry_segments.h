// A large entry decoded in its segments side by side (format/segment_map.h), each a job on a
// DecodeQueue: szybki's alone, beside payload_reader_ahead.cpp; the installer decodes every entry
// whole and links none of it. What it gives is always what decoding the entry whole gives: the
// segments' bytes are held to the entry's CRC-32 (combined from theirs), and when any segment
// fails, or the CRC-32 does not match, the entry is decoded whole once more and that result stands.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "extract/payload_reader.h"
#include "format/segment_map.h"
#include "lzh/lzh_decoder.h"

namespace szybki {

class SegmentedEntry {
 public:
  // The entry's segments, or null when it is decoded whole: it has no segment map that holds
  // together, or no CRC-32 to hold its segments to. `out`, when given, is the entry's file, which
  // each segment's bytes are written into at their offset; without it they are only checked.
  static std::unique_ptr<SegmentedEntry> Plan(const ArchiveEntry& entry, InputFile& installer, OutputFile* out);

  SegmentedEntry(const SegmentedEntry&) = delete;
  SegmentedEntry& operator=(const SegmentedEntry&) = delete;

  size_t Segments() const { return jobs_.size(); }
  // The file the segments are written into, when it is made only once the entry is known to have them.
  void WriteInto(OutputFile* out) { out_ = out; }
  void Submit(DecodeQueue& queue);
  // Waits for every segment; when one failed or the CRC-32 does not match, decodes the entry whole
  // from `installer` (into `out` from its first byte) and returns that result.
  Status Finish(DecodeQueue& queue, InputFile& installer);
  // Waits for every segment, for a caller that stops before this entry.
  void Drop(DecodeQueue& queue);

 private:
  struct Job final : DecodeJob {
    SegmentedEntry* owner = nullptr;
    LzhSegment segment;
    int32_t output = 0;  // the segment's first byte in the file
    uint32_t crc = 0;
    Status result;
    void Run(InputFile& installer) override;
  };
  class PlacedOutput;

  SegmentedEntry(const ArchiveEntry& entry, const SegmentMap& map, OutputFile* out);
  Status DecodeWhole(InputFile& installer);

  const ArchiveEntry& entry_;
  int32_t streamBytes_;
  OutputFile* out_;
  std::mutex writing_;  // a file's WriteAt is not safe from two threads on every system
  std::vector<Job> jobs_;
};

}  // namespace szybki
