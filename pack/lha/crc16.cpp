// CRC-16 of LHA (reflected 0xA001), one table lookup per byte.
#include "pack/lha/crc16.h"

#include <array>

namespace szybki {

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // Eight shifts carry the low byte through the reflected polynomial; for i = 1 the value goes
    // 0xA001, 0xF001, 0xD801 and so on to 0xC0C1, which is table[1].
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> Crc16Table = MakeCrc16Table();

}  // namespace

uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> data) {
  for (uint8_t byte : data) crc = static_cast<uint16_t>((crc >> 8) ^ Crc16Table[(crc ^ byte) & 0xFF]);
  return crc;
}

Status Crc16OutputStream::Write(const void* data, int32_t n) {
  // A negative n must stop here, since the cast to size_t below would turn it into a huge length.
  if (n <= 0) return {};
  crc_ = UpdateCrc16(crc_, {static_cast<const uint8_t*>(data), static_cast<size_t>(n)});
  written_ += n;
  return {};
}

}  // namespace szybki
