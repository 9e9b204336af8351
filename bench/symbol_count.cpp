// Prints the symbols (literals and matches) an installer's streams hold per byte they decode to:
// the format's share of the decoder's work, printed by the benchmarks beside its speed and its
// instructions per byte. Counted with the plain reference decoder, so no fast path can miscount.
#include <cstdio>
#include <span>

#include "format/archive_index.h"
#include "format/payload_format.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "platform/output_stream.h"
#include "testing/reference_lzh_decoder.h"

int main(int argc, char** argv) {
  using namespace szybki;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INSTALLER\n", argv[0]);
    return 2;
  }
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(argv[1]);
  if (!file) return 1;
  Result<ArchiveIndex> index = ScanArchive(**file, PayloadOffset, "");
  if (!index) return 1;
  int64_t symbols = 0, bytes = 0;
  for (const ArchiveEntry& entry : index->entries) {
    MemoryStream block;
    if (!ReadPackedBlock(**file, entry, block)) return 1;
    NullOutputStream sink;
    const std::span<const uint8_t> packed(block.Data(), static_cast<size_t>(block.Size()));
    if (!testing::ReferenceLzhDecode(packed, sink, nullptr, &symbols)) return 1;
    bytes += entry.unpackedSize > 0 ? entry.unpackedSize : 0;
  }
  std::printf("%lld %lld\n", static_cast<long long>(symbols), static_cast<long long>(bytes));
  return 0;
}
