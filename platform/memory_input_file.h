// An InputFile over bytes in memory: lets the file-shaped interfaces of the encoder and the
// decoder take a buffer (LzhEncodeBytes, LzhDecodeStream of a MemoryStream, tests). The bytes are
// borrowed and must outlive the adapter.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/file_system.h"

namespace szybki {

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::span<const uint8_t> data) : data_(data) {}
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const override { return position_; }
  Status Seek(int64_t position) override {
    if (position < 0 || position > Size()) return Fail(ErrorKind::Usage, "seek outside the data");
    position_ = position;
    return {};
  }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    const int64_t count = std::clamp<int64_t>(Size() - position_, 0, n);
    if (count > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return static_cast<int32_t>(count);
  }

 private:
  std::span<const uint8_t> data_;
  int64_t position_ = 0;
};

}  // namespace szybki
