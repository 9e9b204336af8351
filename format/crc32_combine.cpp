// CRC-32 arithmetic over GF(2): polynomials modulo the CRC's own, in its reflected bit order
// (bit 31 is x^0). Appending n bytes to A multiplies A's remainder by x^(8n); the initial value
// and the final xor of A and of B cancel out, so no correction is needed.
#include "format/crc32_combine.h"

namespace szybki {
namespace {

constexpr uint32_t Polynomial = 0xEDB88320u;

uint32_t MultiplyModulo(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ Polynomial : b >> 1;
  }
  return product;
}

// x^(8n) modulo the polynomial, by squaring.
uint32_t ShiftByBytes(int64_t n) {
  uint32_t result = 1u << 31;  // x^0
  uint32_t power = 1u << 23;   // x^8
  for (auto left = static_cast<uint64_t>(n); left != 0; left >>= 1) {
    if (left & 1) result = MultiplyModulo(result, power);
    power = MultiplyModulo(power, power);
  }
  return result;
}

}  // namespace

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, int64_t lengthB) {
  return MultiplyModulo(ShiftByBytes(lengthB), crcA) ^ crcB;
}

}  // namespace szybki
