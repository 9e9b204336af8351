// CRC-32 (the zlib / PNG one: polynomial 0x04C11DB7 reflected, 0xEDB88320, initial value and final
// xor 0xFFFFFFFF) for the archive's integrity tags: the builder computes it, the reader checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/output_stream.h"

namespace szybki {

// A running CRC-32: Update as the bytes go, Value at any point.
class Crc32 {
 public:
  Crc32() = default;
  // Goes on from a CRC-32 of `value` so far: then over more bytes it is the CRC-32 of those before and these.
  explicit Crc32(uint32_t value) : state_(~value) {}
  void Update(const void* data, size_t n);
  void Update(std::span<const uint8_t> data) { Update(data.data(), data.size()); }
  uint32_t Value() const { return ~state_; }

 private:
  uint32_t state_ = 0xFFFFFFFFu;
};

// The ways of folding bytes into a running CRC-32 state (the register before the final xor), for
// the tests that hold them against each other: byte at a time (the definition), eight bytes per
// step through eight tables (not in the Windows builds), and carry-less multiplication (x86 with
// PCLMULQDQ and SSE4.1, chosen at run time). Crc32::Update uses the fastest the machine has.
namespace crc32_forms {
uint32_t Bytewise(uint32_t state, const uint8_t* data, size_t n);
uint32_t Sliced(uint32_t state, const uint8_t* data, size_t n);
bool CarrylessAvailable();
// Only where CarrylessAvailable().
uint32_t Carryless(uint32_t state, const uint8_t* data, size_t n);
}  // namespace crc32_forms

inline uint32_t Crc32Of(std::span<const uint8_t> data) {
  Crc32 crc;
  crc.Update(data);
  return crc.Value();
}

// Folds what is written into a CRC-32 and counts it, then passes it on to `next` (if any): the
// reader checks a decoded entry on its way to the file without a second pass.
class Crc32OutputStream final : public OutputStream {
 public:
  explicit Crc32OutputStream(OutputStream* next = nullptr, Crc32 start = Crc32()) : next_(next), crc_(start) {}
  Status Write(const void* data, int32_t n) override;
  uint32_t Crc() const { return crc_.Value(); }
  int64_t Written() const { return written_; }

 private:
  OutputStream* next_;
  Crc32 crc_;
  int64_t written_ = 0;
};

}  // namespace szybki
