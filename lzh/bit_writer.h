// Writes a bit stream most significant bit first, as -lh5- reads it. The encoder's output and
// the tests' hand-made streams both go through it.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace szybki {

class BitWriter {
 public:
  // Appends the low n bits of value (n from 0 to 32), highest of them first.
  void Put(int n, uint32_t value) {
    assert(n >= 0 && n <= 32);
    if (n == 0) return;
    if (n < 32) value &= (uint32_t{1} << n) - 1;
    acc_ = (acc_ << n) | value;
    bits_ += n;
    while (bits_ >= 8) {
      bits_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(acc_ >> bits_));
    }
  }
  // Pads the last byte with zero bits.
  void Flush() {
    if (bits_ > 0) Put(8 - bits_, 0);
  }
  // Bits written since the start or the last DropCompleteBytes.
  int64_t BitCount() const { return static_cast<int64_t>(bytes_.size()) * 8 + bits_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Forgets the finished bytes (once the caller has passed Bytes() on), keeping the pending
  // bits: lets an encoder stream its output in bounded memory.
  void DropCompleteBytes() { bytes_.clear(); }
  std::vector<uint8_t> Take() {
    Flush();
    bits_ = 0;
    acc_ = 0;
    return std::move(bytes_);
  }

 private:
  uint64_t acc_ = 0;  // pending bits in the low bits_ bits (bits above them are stale)
  int bits_ = 0;      // 0..7 between calls
  std::vector<uint8_t> bytes_;
};

}  // namespace szybki
