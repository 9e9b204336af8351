// CRC-32 three ways. Where the processor multiplies without carries (PCLMULQDQ, x86 since 2010),
// 16-byte lanes are folded forwards and reduced to 32 bits at the end, at a fraction of an
// instruction per byte: four lanes, 64 bytes per step, in the native builds; one lane, 16 bytes
// per step, in the Windows builds, whose stub counts every byte. A byte at a time the installer
// spent more time in its CRC-32s (the packed blocks' and the files') than in decoding. Elsewhere,
// slicing: eight table lookups fold eight bytes at once; the Windows builds fold a byte at a time
// there. Tables are built at compile time, and the processor is asked once into a
// constant-initialised atomic: a run-time initialisation guard would drag the exception run time
// into a stub.
#include "format/crc32.h"

#include <array>
#include <atomic>

#include "platform/bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SZYBKI_CRC32_CARRYLESS 1
#endif

namespace szybki {
namespace {

constexpr uint32_t ReflectedPolynomial = 0xEDB88320u;

// The state with its low 8 bits folded in, one bit at a time: the definition.
constexpr uint32_t FoldBits(uint32_t c) {
  for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ ReflectedPolynomial : c >> 1;
  return c;
}

#ifdef _WIN32
// The Windows builds carry no table, 1 KiB less of the stub: after a carry-less fold the few
// bytes left go a bit at a time, and without carry-less multiplication each call makes the byte
// table on its stack, a few microseconds beside the kilobytes a call brings here.
uint32_t FoldEachBit(uint32_t c, const uint8_t* data, size_t n) {
  for (; n > 0; --n) c = FoldBits(c ^ *data++);
  return c;
}
#else
constexpr int Slices = 8;
using SliceTables = std::array<std::array<uint32_t, 256>, Slices>;

// Table k folds a byte that stands k bytes before the end of an 8-byte group.
constexpr SliceTables MakeTables() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) t[0][i] = FoldBits(i);
  for (int k = 1; k < Slices; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr SliceTables Tables = MakeTables();

uint32_t FoldGroup(uint32_t c, const uint8_t* p) {
  const uint32_t low = c ^ GetLe32(p);
  const uint32_t high = GetLe32(p + 4);
  return Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^ Tables[4][low >> 24] ^
         Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^ Tables[1][(high >> 16) & 0xFF] ^
         Tables[0][high >> 24];
}
#endif

#ifdef SZYBKI_CRC32_CARRYLESS
// Folding constants of the reflected polynomial: x^(4*128+32), x^(4*128-32) mod P for the four
// lanes, x^(128+32), x^(128-32) for one lane, x^64 for the step to 64 bits, then P itself and
// floor(x^64 / P) for Barrett's reduction to 32 bits (all bit-reflected, shifted left by one).
#ifndef _WIN32
constexpr uint64_t FoldBy4[2] = {0x154442bd4u, 0x1c6e41596u};
#endif
constexpr uint64_t FoldBy1[2] = {0x1751997d0u, 0x0ccaa009eu};
constexpr uint64_t FoldTo64 = 0x163cd6124u;
constexpr uint64_t Barrett[2] = {0x1db710641u, 0x1f7011641u};

// 0 not yet asked, 1 available, 2 not.
std::atomic<int> carrylessState{0};

// A 32-bit thread may start with a stack aligned to 4 bytes only; the SSE spills need 16.
#ifdef __i386__
#define SZYBKI_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define SZYBKI_ALIGN_STACK
#endif

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Pair(uint64_t low, uint64_t high) {
  return _mm_set_epi32(static_cast<int>(high >> 32), static_cast<int>(high), static_cast<int>(low >> 32),
                       static_cast<int>(low));
}

// At least 64 bytes, a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) SZYBKI_ALIGN_STACK uint32_t FoldLanes(uint32_t state, const uint8_t* p,
                                                                               size_t n) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  const __m128i by1 = Pair(FoldBy1[0], FoldBy1[1]);
#ifdef _WIN32
  p += 16;
  n -= 16;
#else
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  const __m128i by4 = Pair(FoldBy4[0], FoldBy4[1]);
  for (; n >= 64; n -= 64, p += 64) {
    x1 = Fold(x1, by4, Load(p));
    x2 = Fold(x2, by4, Load(p + 16));
    x3 = Fold(x3, by4, Load(p + 32));
    x4 = Fold(x4, by4, Load(p + 48));
  }
  x1 = Fold(x1, by1, x2);
  x1 = Fold(x1, by1, x3);
  x1 = Fold(x1, by1, x4);
#endif
  for (; n >= 16; n -= 16, p += 16) x1 = Fold(x1, by1, Load(p));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by1, 0x10));
  const __m128i to64 = Pair(FoldTo64, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), to64, 0x00));
  const __m128i barrett = Pair(Barrett[0], Barrett[1]);
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  t = _mm_clmulepi64_si128(t, barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}
#endif

}  // namespace

namespace crc32_forms {

uint32_t Bytewise(uint32_t state, const uint8_t* data, size_t n) {
#ifdef _WIN32
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) table[i] = FoldBits(i);
#else
  const std::array<uint32_t, 256>& table = Tables[0];
#endif
  for (; n > 0; --n) state = table[(state ^ *data++) & 0xFF] ^ (state >> 8);
  return state;
}

uint32_t Sliced(uint32_t state, const uint8_t* data, size_t n) {
#ifndef _WIN32
  for (; n >= Slices; n -= Slices, data += Slices) state = FoldGroup(state, data);
#endif
  return Bytewise(state, data, n);
}

bool CarrylessAvailable() {
#ifdef SZYBKI_CRC32_CARRYLESS
  int known = carrylessState.load(std::memory_order_relaxed);
  if (known == 0) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool has = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0;
    known = has ? 1 : 2;
    carrylessState.store(known, std::memory_order_relaxed);
  }
  return known == 1;
#else
  return false;
#endif
}

uint32_t Carryless(uint32_t state, const uint8_t* data, size_t n) {
#ifdef SZYBKI_CRC32_CARRYLESS
  if (n >= 64) {
    const size_t folded = n & ~static_cast<size_t>(15);
    state = FoldLanes(state, data, folded);
    data += folded;
    n -= folded;
  }
#endif
#ifdef _WIN32
  return FoldEachBit(state, data, n);
#else
  return Sliced(state, data, n);
#endif
}

}  // namespace crc32_forms

void Crc32::Update(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  state_ = crc32_forms::CarrylessAvailable() ? crc32_forms::Carryless(state_, bytes, n)
                                             : crc32_forms::Sliced(state_, bytes, n);
}

Status Crc32OutputStream::Write(const void* data, int32_t n) {
  if (n > 0) crc_.Update(data, static_cast<size_t>(n));
  written_ += n;
  return next_ ? next_->Write(data, n) : Status{};
}

}  // namespace szybki
