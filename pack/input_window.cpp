// Refilling the encoder's input buffer; see input_window.h.
#include "pack/input_window.h"

#include <cstring>

namespace szybki {

// Fill keeps less than two slide units before the position, so this size leaves room for the full
// lookahead after it.
InputWindow::InputWindow(InputFile& input, int64_t lookahead)
    : input_(input), buffer_(static_cast<size_t>(2 * kSlideUnit + lookahead)) {}

// Returns how far the kept bytes moved down, by which offsets into the buffer must drop. The shift
// is in whole slide units: from base 0, a position of 2.5 units drops one unit.
Result<int64_t> InputWindow::Fill(int64_t position) {
  int64_t keepFrom = (position - kSlideUnit) / kSlideUnit * kSlideUnit;
  if (keepFrom < base_) keepFrom = base_;
  const int64_t shift = keepFrom - base_;
  if (shift > 0) {
    std::memmove(buffer_.data(), buffer_.data() + shift, static_cast<size_t>(filled_ - shift));
    base_ += shift;
    filled_ -= shift;
  }
  const int64_t capacity = static_cast<int64_t>(buffer_.size());
  while (!eof_ && filled_ < capacity) {
    const auto room = static_cast<int32_t>(capacity - filled_);
    Result<int32_t> got = input_.Read(buffer_.data() + filled_, room);
    if (!got) return std::unexpected(got.error());
    filled_ += *got;
    if (*got < room) eof_ = true;
  }
  return shift;
}

}  // namespace szybki
