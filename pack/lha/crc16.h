// CRC-16 as LHA archives carry it for each member's contents and, in level-2 headers, for the
// header itself: polynomial 0x8005 taken reflected (0xA001), initial value 0, no final xor.
#pragma once

#include <cstdint>
#include <span>

#include "platform/output_stream.h"

namespace szybki {

// Continues crc over data; start with 0.
uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> data);

inline uint16_t Crc16(std::span<const uint8_t> data) { return UpdateCrc16(0, data); }

// Takes decoded bytes only to fold them into a CRC-16 and count them: to-lzh needs the CRC of
// each entry's contents without keeping the contents.
class Crc16OutputStream final : public OutputStream {
 public:
  Status Write(const void* data, int32_t n) override;
  uint16_t Crc() const { return crc_; }
  int64_t Written() const { return written_; }

 private:
  uint16_t crc_ = 0;
  int64_t written_ = 0;
};

}  // namespace szybki
