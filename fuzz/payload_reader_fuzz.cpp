// Fuzz target: any bytes as an installer, unpacked by ExtractPayload into an in-memory file
// system. Beyond not crashing, nothing may be written outside the target folder and the
// installer itself must stay as it was. The payload starts at offset 0 here: the stub's bytes
// before it are never read, so leaving them out only makes every input 151961 bytes cheaper.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "extract/payload_reader.h"
#include "format/archive_index.h"
#include "fuzz/fuzz_limits.h"
#include "platform/memory_input_file.h"
#include "platform/status_label.h"
#include "testing/memory_file_system.h"

namespace {

using namespace szybki;

#ifdef _WIN32
const std::string Installer = "C:\\setup.exe";
const std::string Target = "C:\\inst\\";
#else
const std::string Installer = "/setup.exe";
const std::string Target = "/inst/";
#endif

// The in-memory disk holds whatever is unpacked, so archives that declare more than the output
// cap are left to the decoder's own target, which streams its output away.
bool DeclaresTooMuch(std::span<const uint8_t> installer) {
  MemoryInputFile file(installer);
  auto index = ReadArchiveIndex(file, 0, "");
  if (!index || !*index) return false;
  int64_t total = 0;
  for (const ArchiveEntry& entry : (*index)->entries) total += entry.unpackedSize > 0 ? entry.unpackedSize : 0;
  return total > static_cast<int64_t>(fuzz::MaxOutputBytes);
}

void CheckContained(const testing::MemoryFileSystem& fs, std::span<const uint8_t> installer) {
  const std::string inside = fs.Normalize(Target);
  for (const std::string& path : fs.Files()) {
    if (path == fs.Normalize(Installer) || path.starts_with(inside + NativeSeparator)) continue;
    std::fprintf(stderr, "written outside the target folder: %s\n", path.c_str());
    std::abort();
  }
  const std::vector<uint8_t>* self = fs.File(Installer);
  if (!self || !std::equal(self->begin(), self->end(), installer.begin(), installer.end())) {
    std::fprintf(stderr, "the installer itself was changed\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> installer(data, size);
  if (size > fuzz::MaxInputBytes || DeclaresTooMuch(installer)) return -1;
  testing::MemoryFileSystem fs;
  fs.AddFile(Installer, {data, data + size});
  NoMessagePump pump;
  SilentStatusLabel label;
  const ExtractEnvironment env{fs, Installer, pump};
  (void)ExtractPayload(env, 0, Target, "", label);
  CheckContained(fs, installer);
  return 0;
}
