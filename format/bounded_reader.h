// One entry's PackedBlock read from the installer piece by piece through one fixed buffer, never
// past the block's end: a block of any size, up to the format's 2 GiB, costs the buffer's bytes
// of memory. The decoder takes its input through it, and the pre-scan its packed CRC-32.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

// Large enough that the reads cost little beside the decoding, small enough for the stub.
inline constexpr int32_t BoundedReadPiece = 32 * 1024;

class BoundedReader {
 public:
  // Reads `size` bytes from the file's position on. The buffer is allocated here; Ready() says
  // whether that worked.
  BoundedReader(InputFile& file, int32_t size);
  bool Ready() const { return buffer_ != nullptr; }
  // The next min(Left(), BoundedReadPiece) bytes; empty once the stretch is read. A file that
  // ends before the stretch does is a Damaged error, a failed read the file's I/O error.
  Result<std::span<const uint8_t>> NextPiece();
  int32_t Left() const { return left_; }

 private:
  InputFile& file_;
  int32_t left_;
  std::unique_ptr<uint8_t[]> buffer_;
};

// The error of a reader whose buffer could not be allocated.
Error BoundedReaderOutOfMemory();

}  // namespace szybki
