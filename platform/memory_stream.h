// A growable byte buffer with a position: holds one packed block while it is decoded, and
// collects output in tests. Reads past the end deliver fewer bytes, never fail.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki {

class MemoryStream final : public OutputStream {
 public:
  MemoryStream() = default;

  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const { return position_; }
  void SetPosition(int64_t position) { position_ = position < 0 ? 0 : position; }
  // Resizes to n bytes (new bytes are zero); fails only when memory runs out.
  Status SetSize(int64_t n);

  // Copies up to n bytes from the position on, advances it, and returns the count delivered.
  int32_t Read(void* buffer, int32_t n);
  // Writes at the position, growing the stream as needed.
  Status Write(const void* data, int32_t n) override;

  const uint8_t* Data() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

}  // namespace szybki
