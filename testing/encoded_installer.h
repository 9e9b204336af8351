// Installers encoded as `szybki pack` encodes them, for the tests of pack/ and of what stands on
// it (the command line): the one fixture of testing/ that needs the encoder, so it stands apart
// from archive_fixture.h, which the reader's tests use. Link szybki_lzh_encoder to use it.
#pragma once

#include <cstdint>
#include <vector>

#include "lzh/lzh_encoder.h"
#include "testing/archive_fixture.h"

namespace szybki::testing {

// A small installer as `szybki pack` makes one: every entry encoded by our encoder and covered.
inline std::vector<uint8_t> MakeEncodedInstaller(const std::vector<FixtureEntry>& entries, int32_t stubSize) {
  MemoryStream out;
  std::vector<uint8_t> stub(static_cast<size_t>(stubSize), 'M');
  (void)out.Write(stub.data(), stubSize);
  ArchiveWriter writer(out);
  (void)writer.WriteHeader(static_cast<int32_t>(entries.size()));
  for (const FixtureEntry& entry : entries) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.content.data());
    Result<std::vector<uint8_t>> stream = LzhEncodeBytes({bytes, entry.content.size()}, EncodeLevel::Default);
    if (!stream) return {};
    std::vector<uint8_t> block(PackedBlockPrefixSize);
    PutLe32(block.data(), static_cast<uint32_t>(entry.content.size()));
    block.insert(block.end(), stream->begin(), stream->end());
    if (!writer.WriteEntry(entry.name, block, ContentCrc(entry.content))) return {};
  }
  if (!writer.Finish()) return {};
  return out.Bytes();
}

}  // namespace szybki::testing
