// Reads the member headers of an LHA archive (.lzh) of header level 0, 1 or 2, checking every
// field, so that `szybki pack --from-lzh` can carry the members' packed bytes into an installer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

struct LhaMember {
  std::string name;    // folders and file, "\" between them, bytes as the archive has them
  std::string method;  // the 5-character method id, "-lh5-", "-lh0-", "-lhd-" (a folder), ...
  int headerLevel = 0;
  int64_t dataOffset = 0;  // where the packed bytes start in the archive file
  int64_t packedSize = 0;
  int64_t originalSize = 0;
  uint16_t crc = 0;  // CRC-16 of the original contents

  bool IsFolder() const;
};

// Every member of the archive, in archive order. A header that is cut short, whose checksum or
// CRC does not match, whose fields run past it, or whose packed bytes run past the end of the
// file is a Damaged error naming archiveName and the member (or the header's offset).
Result<std::vector<LhaMember>> ReadLhaArchive(InputFile& file, const std::string& archiveName);

// The member's packed bytes, read from the archive file.
Result<std::vector<uint8_t>> ReadLhaMemberData(InputFile& file, const LhaMember& member);

}  // namespace szybki
