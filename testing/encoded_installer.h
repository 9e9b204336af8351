// Installers encoded as `szybki pack` encodes them, for the tests of pack/ and of what stands on
// it (the command line): the one fixture of testing/ that needs the encoder, so it stands apart
// from archive_fixture.h, which the reader's tests use. Link szybki_lzh_encoder to use it.
#pragma once

#include <cstdint>
#include <vector>

#include "format/segment_map.h"
#include "lzh/lzh_encoder.h"
#include "platform/memory_input_file.h"
#include "testing/archive_fixture.h"

namespace szybki::testing {

// A small installer as `szybki pack` makes one: every entry encoded by our encoder and covered,
// one of more than IndependentSegmentBytes in segments, with its segment map.
inline std::vector<uint8_t> MakeEncodedInstaller(const std::vector<FixtureEntry>& entries, int32_t stubSize) {
  MemoryStream out;
  std::vector<uint8_t> stub(static_cast<size_t>(stubSize), 'M');
  (void)out.Write(stub.data(), stubSize);
  ArchiveWriter writer(out);
  (void)writer.WriteHeader(static_cast<int32_t>(entries.size()));
  for (const FixtureEntry& entry : entries) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.content.data());
    MemoryInputFile input({bytes, entry.content.size()});
    MemoryStream block;
    uint8_t prefix[PackedBlockPrefixSize];
    PutLe32(prefix, static_cast<uint32_t>(entry.content.size()));
    (void)block.Write(prefix, PackedBlockPrefixSize);
    Result<EncodeStats> stats = LzhEncode(input, EncodeLevel::Default, block);
    if (!stats) return {};
    if (!stats->segments.empty()) {
      const std::vector<uint8_t> map = SegmentMapBytes(stats->segments);
      (void)block.Write(map.data(), static_cast<int32_t>(map.size()));
    }
    if (!writer.WriteEntry(entry.name, block.Bytes(), ContentCrc(entry.content))) return {};
  }
  if (!writer.Finish()) return {};
  return out.Bytes();
}

}  // namespace szybki::testing
