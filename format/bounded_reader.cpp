/*
 * Hands out a packed block in pieces that share one buffer, so a caller must be done with a span
 * before asking for the next.
 */
#include "format/bounded_reader.h"

#include <algorithm>
#include <new>

namespace szybki {

// A negative size counts as zero, so the first NextPiece already returns the empty span.
BoundedReader::BoundedReader(InputFile& file, int32_t size)
    : file_(file), left_(std::max(size, 0)), buffer_(new (std::nothrow) uint8_t[BoundedReadPiece]) {}

Result<std::span<const uint8_t>> BoundedReader::NextPiece() {
  const int32_t want = std::min(left_, BoundedReadPiece);
  if (want == 0) return std::span<const uint8_t>();
  Result<int32_t> got = file_.Read(buffer_.get(), want);
  if (!got) return std::unexpected(got.error());
  if (*got != want) return Fail(ErrorKind::Damaged, "the file ends inside the packed block");
  left_ -= want;
  return std::span<const uint8_t>(buffer_.get(), static_cast<size_t>(want));
}

Error BoundedReaderOutOfMemory() { return Error{ErrorKind::OutOfMemory, "out of memory for the read buffer"}; }

}  // namespace szybki
