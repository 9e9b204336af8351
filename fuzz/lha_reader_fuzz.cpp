// Fuzz target: any bytes as an LHA archive, read the way `szybki pack --from-lzh` reads it:
// every member header, then every member's packed bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_limits.h"
#include "pack/lha/lha_reader.h"
#include "platform/memory_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace szybki;
  if (size > fuzz::MaxInputBytes) return -1;
  MemoryInputFile file(std::span<const uint8_t>(data, size));
  auto members = ReadLhaArchive(file, "fuzz.lzh");
  if (!members) return 0;
  for (const LhaMember& member : *members) (void)ReadLhaMemberData(file, member);
  return 0;
}
