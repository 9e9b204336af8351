// Where decoded bytes go: a file being extracted, or memory in tests and in `szybki verify`.
#pragma once

#include <cstdint>

#include "platform/error.h"

namespace szybki {

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Appends n bytes. Fails with an I/O error naming the file unless every byte was taken
  // (a full disk is an error, never a silent short write).
  virtual Status Write(const void* data, int32_t n) = 0;
};

// Counts and discards: decoding for verification without keeping the bytes.
class NullOutputStream final : public OutputStream {
 public:
  Status Write(const void*, int32_t n) override {
    written_ += n;
    return {};
  }
  int64_t Written() const { return written_; }

 private:
  int64_t written_ = 0;
};

}  // namespace szybki
