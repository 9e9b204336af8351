// Refilling the encoder's input buffer; see input_window.h.
#include "lzh/input_window.h"

#include <algorithm>
#include <cstring>

namespace szybki {

InputWindow::InputWindow(InputFile& input, int64_t lookahead) : input_(input), capacity_(2 * SlideUnit + lookahead) {}

void InputWindow::Grow() {
  // The size the input reports is only a hint: reading goes on until a short read, so a file
  // that is longer than it said still fills the window, a slide unit at a time.
  const int64_t left = input_.Size() - input_.Position();
  const int64_t want = filled_ + std::max(left + 1, SlideUnit);
  buffer_.resize(static_cast<size_t>(std::min(capacity_, want)));
}

Result<int64_t> InputWindow::Fill(int64_t position) {
  int64_t keepFrom = (position - SlideUnit) / SlideUnit * SlideUnit;
  if (keepFrom < base_) keepFrom = base_;
  const int64_t shift = keepFrom - base_;
  if (shift > 0) {
    std::memmove(buffer_.data(), buffer_.data() + shift, static_cast<size_t>(filled_ - shift));
    base_ += shift;
    filled_ -= shift;
  }
  while (!eof_ && filled_ < capacity_) {
    if (filled_ == static_cast<int64_t>(buffer_.size())) Grow();
    const auto room = static_cast<int32_t>(static_cast<int64_t>(buffer_.size()) - filled_);
    Result<int32_t> got = input_.Read(buffer_.data() + filled_, room);
    if (!got) return std::unexpected(got.error());
    filled_ += *got;
    if (*got < room) eof_ = true;
  }
  return shift;
}

}  // namespace szybki
