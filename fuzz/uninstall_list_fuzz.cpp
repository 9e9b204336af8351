// Fuzz target: any bytes as the uninstall list that Odinstaluj.exe carries where an installer
// carries its payload. Beyond not crashing, a list that decodes encodes again to bytes that decode
// to the same list, and the reader at an offset agrees with the decoder. The input is taken once
// as it is and once with the magic, the body size and the CRC-32 made right, so the search gets
// past them to the fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "format/crc32.h"
#include "format/uninstall_list.h"
#include "fuzz/fuzz_limits.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"

namespace {

using namespace szybki;

void Fault(const char* what) {
  std::fprintf(stderr, "uninstall list: %s\n", what);
  std::abort();
}

void CheckDecoded(const std::vector<uint8_t>& bytes) {
  UninstallList list;
  const Status decoded = DecodeUninstallList(bytes, list);
  MemoryInputFile file(bytes);
  UninstallList read;
  const Result<bool> found = ReadUninstallList(file, 0, read);
  if (decoded && (!found || !*found || read != list)) Fault("the reader and the decoder disagree");
  if (!decoded) return;
  const Result<std::vector<uint8_t>> again = EncodeUninstallList(list);
  if (!again) Fault("a list that decodes does not encode");
  // Written always with UTF-8 strings: an earlier installer's list reads back the same but for that mark.
  list.ansiTexts = false;
  UninstallList reread;
  if (!DecodeUninstallList(*again, reread) || reread != list) Fault("the list does not read back the same");
}

// The input behind a right magic and body size, with its CRC-32 after it.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(UninstallListMagic.begin(), UninstallListMagic.end());
  bytes.resize(UninstallListHeaderSize);
  PutLe32(bytes.data() + UninstallListMagic.size(), static_cast<uint32_t>(size));
  bytes.insert(bytes.end(), data, data + size);
  const uint32_t crc = Crc32Of(bytes);
  bytes.resize(bytes.size() + 4);
  PutLe32(bytes.data() + bytes.size() - 4, crc);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::MaxInputBytes) return -1;
  CheckDecoded(std::vector<uint8_t>(data, data + size));
  CheckDecoded(Sealed(data, size));
  return 0;
}
