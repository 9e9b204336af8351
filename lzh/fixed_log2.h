// log2 in fixed point, computed in integers only: the encoder prices symbols with it, and its
// output must be the same bytes on every machine, whatever that machine's floating-point library.
#pragma once

#include <bit>
#include <cstdint>

namespace szybki {

inline constexpr int FixedLog2FractionBits = 8;

// log2(x) for x >= 1 with FixedLog2FractionBits fractional bits, rounded down.
constexpr uint32_t FixedLog2(uint32_t x) {
  const int whole = std::bit_width(x) - 1;
  // x / 2^whole in [1, 2), with 16 fractional bits; squaring it stays far inside 64 bits.
  uint64_t mantissa = whole >= 16 ? uint64_t{x} >> (whole - 16) : uint64_t{x} << (16 - whole);
  uint32_t log = static_cast<uint32_t>(whole) << FixedLog2FractionBits;
  for (int bit = FixedLog2FractionBits - 1; bit >= 0; --bit) {
    mantissa = (mantissa * mantissa) >> 16;
    if (mantissa >= uint64_t{2} << 16) {
      mantissa >>= 1;
      log |= 1u << bit;
    }
  }
  return log;
}

}  // namespace szybki
