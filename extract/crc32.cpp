// CRC-32, two lookups per byte in a table of 16 entries (one per half byte): 64 bytes of table
// instead of 1 KiB, which the size-bound installer stub feels, at a speed still far above the
// decoder's. The table is built at compile time: a run-time one would need an initialisation
// guard, which drags the exception run time into the stub.
#include "extract/crc32.h"

#include <array>

namespace szybki {
namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 16> NibbleTable = [] {
  std::array<uint32_t, 16> table{};
  for (uint32_t i = 0; i < 16; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 4; ++bit) c = (c & 1) ? (c >> 1) ^ ReflectedPolynomial : c >> 1;
    table[i] = c;
  }
  return table;
}();

}  // namespace

void Crc32::Update(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t c = state_;
  for (size_t i = 0; i < n; ++i) {
    c ^= bytes[i];
    c = NibbleTable[c & 15] ^ (c >> 4);
    c = NibbleTable[c & 15] ^ (c >> 4);
  }
  state_ = c;
}

Status Crc32OutputStream::Write(const void* data, int32_t n) {
  if (n > 0) crc_.Update(data, static_cast<size_t>(n));
  written_ += n;
  return next_ ? next_->Write(data, n) : Status{};
}

}  // namespace szybki
