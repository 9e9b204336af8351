// An output stream for tests that keeps every byte and the size of every write, and can refuse
// a chosen write the way a full disk does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki::testing {

class RecordingOutput final : public OutputStream {
 public:
  // failingWrite: the index (from 0) of the write that fails with an I/O error; -1 for none.
  explicit RecordingOutput(int failingWrite = -1) : failingWrite_(failingWrite) {}

  Status Write(const void* data, int32_t n) override {
    if (static_cast<int>(writes_.size()) == failingWrite_) {
      ++refused_;
      return Fail(ErrorKind::Io, "out.bin: disk full");
    }
    writes_.push_back(n);
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    return {};
  }

  const std::vector<int32_t>& Writes() const { return writes_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  int Refused() const { return refused_; }

 private:
  int failingWrite_;
  int refused_ = 0;
  std::vector<int32_t> writes_;
  std::vector<uint8_t> bytes_;
};

}  // namespace szybki::testing
