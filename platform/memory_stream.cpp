#include "platform/memory_stream.h"

#include <cstring>
#include <new>

namespace szybki {

namespace {
// std::vector reports exhaustion by throwing, which the core cannot catch; check the size
// against what an allocation can plausibly give first so that a huge size is an error value.
constexpr int64_t MaxStreamSize = int64_t{1} << 31;
}  // namespace

Status MemoryStream::SetSize(int64_t n) {
  if (n < 0 || n > MaxStreamSize) return Fail(ErrorKind::OutOfMemory, "memory stream size out of range");
  data_.resize(static_cast<size_t>(n));
  if (position_ > n) position_ = n;
  return {};
}

int32_t MemoryStream::Read(void* buffer, int32_t n) {
  if (n <= 0 || position_ >= Size()) return 0;
  int64_t available = Size() - position_;
  int32_t count = available < n ? static_cast<int32_t>(available) : n;
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

Status MemoryStream::Write(const void* data, int32_t n) {
  if (n <= 0) return {};
  int64_t end = position_ + n;
  if (end > Size()) {
    if (auto grown = SetSize(end); !grown) return grown;
  }
  std::memcpy(data_.data() + position_, data, static_cast<size_t>(n));
  position_ = end;
  return {};
}

}  // namespace szybki
