// Writes a standard LHA archive (.lzh) with level-2 headers, so that any LHA tool can list, test
// and extract an installer's payload (`szybki to-lzh`). Packed bytes are taken as given: an
// installer's -lh5- blocks go in verbatim, without recompression.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki {

struct LhaOutputMember {
  std::string name;         // "\" between folders, bytes as they are to be stored
  std::string_view method;  // lha::MethodLh5 or lha::MethodLh0
  std::span<const uint8_t> packed;
  uint32_t originalSize = 0;
  uint16_t crc = 0;  // CRC-16 of the original contents
};

// Every member gets the same fixed time stamp, so the same payload gives the same archive.
inline constexpr uint32_t LhaFixedTimeStamp = 946684800;  // 2000-01-01 00:00:00 UTC

class LhaWriter {
 public:
  explicit LhaWriter(OutputStream& out) : out_(out) {}
  Status Add(const LhaOutputMember& member);
  // Only the member's header, for packedSize bytes of packed data (member.packed is not looked
  // at) that the caller writes to the same output next: a block copied piece by piece.
  Status AddHeader(const LhaOutputMember& member, uint64_t packedSize);
  // Writes the end-of-archive byte; nothing may be added after it.
  Status Finish();

 private:
  OutputStream& out_;
};

}  // namespace szybki
