// The encoder's view of its input: a buffer that holds at least the 8192 bytes of history
// before the parse position and a segment of lookahead after it, refilled from the file as the
// parse moves on. Positions are absolute stream offsets, so the parse never sees the sliding.
// The buffer grows only as far as the input reaches, so a small input costs little to set up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

class InputWindow {
 public:
  // The buffer keeps 8192..16383 bytes of history (slides go in whole windows, which keeps
  // position mod 8192 stable) and at least `lookahead` bytes after the parse position.
  static constexpr int64_t SlideUnit = 8192;
  InputWindow(InputFile& input, int64_t lookahead);

  // Slides out history older than one window before `position` and reads on. Returns the
  // distance the buffer moved (a multiple of SlideUnit) so position tables can follow it.
  Result<int64_t> Fill(int64_t position);

  const uint8_t* At(int64_t position) const { return buffer_.data() + (position - base_); }
  int64_t Base() const { return base_; }
  int64_t End() const { return base_ + filled_; }
  bool AtEof() const { return eof_; }

 private:
  // Makes room for the next read: up to what the input has left, within the capacity.
  void Grow();

  InputFile& input_;
  int64_t capacity_;             // the buffer's size once the input has filled it
  std::vector<uint8_t> buffer_;  // [0, filled_) valid; grows up to capacity_
  int64_t base_ = 0;             // stream offset of buffer_[0]
  int64_t filled_ = 0;           // valid bytes in buffer_
  bool eof_ = false;
};

}  // namespace szybki
