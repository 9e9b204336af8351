// CRC-32 by slicing: eight table lookups fold eight bytes at once, so checking a decoded entry
// costs a fraction of decoding it. The Windows builds, whose stub counts every kilobyte, keep one
// 1 KiB table and fold a byte at a time. Tables are built at compile time: a run-time table would
// need an initialisation guard, which drags the exception run time into the stub.
#include "format/crc32.h"

#include <array>

#include "platform/bytes.h"

namespace szybki {
namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;
#ifdef _WIN32
constexpr int Slices = 1;
#else
constexpr int Slices = 8;
#endif

using SliceTables = std::array<std::array<uint32_t, 256>, Slices>;

// Table k folds a byte that stands k bytes before the end of an 8-byte group.
constexpr SliceTables MakeTables() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ ReflectedPolynomial : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < Slices; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr SliceTables Tables = MakeTables();

uint32_t FoldByte(uint32_t c, uint8_t byte) { return Tables[0][(c ^ byte) & 0xFF] ^ (c >> 8); }

#ifndef _WIN32
uint32_t FoldGroup(uint32_t c, const uint8_t* p) {
  const uint32_t low = c ^ GetLe32(p);
  const uint32_t high = GetLe32(p + 4);
  return Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^ Tables[4][low >> 24] ^
         Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^ Tables[1][(high >> 16) & 0xFF] ^
         Tables[0][high >> 24];
}
#endif

}  // namespace

void Crc32::Update(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t c = state_;
#ifndef _WIN32
  for (; n >= Slices; n -= Slices, bytes += Slices) c = FoldGroup(c, bytes);
#endif
  for (; n > 0; --n) c = FoldByte(c, *bytes++);
  state_ = c;
}

Status Crc32OutputStream::Write(const void* data, int32_t n) {
  if (n > 0) crc_.Update(data, static_cast<size_t>(n));
  written_ += n;
  return next_ ? next_->Write(data, n) : Status{};
}

}  // namespace szybki
