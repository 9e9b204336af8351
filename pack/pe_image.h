// The few fields of a Windows program's PE header that the builder keeps right in every executable
// it writes: the checksum (Windows checks it for drivers only, but signing tools and scanners read
// it) and the certificate table's directory entry, where an Authenticode signature is found. Both
// lie outside what a signature covers, so they can be checked and filled in on a signed file too.
//
// Format notes (little-endian): the "PE\0\0" header at the offset stored at 0x3C; the optional
// header 24 bytes after it, its magic 0x10B (PE32) or 0x20B (PE32+); CheckSum at +64 of it; the data
// directories at +96 (PE32) or +112 (PE32+), 8 bytes each, the certificate table the fifth: a file
// offset and a size, the table ending the file. The checksum is the 16-bit one's-complement sum of
// the file's little-endian words (the CheckSum field counted as zero, an odd last byte as a word)
// plus the file's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

struct PeLayout {
  size_t checksumOffset = 0;
  size_t certificateEntryOffset = 0;  // the certificate table's data directory entry
  uint32_t certificateOffset = 0;     // its file offset, 0 when unsigned
  uint32_t certificateSize = 0;
};

// The header's layout from the file's first bytes (a few KB hold it): an Unsupported error naming
// `what` for anything that is no PE file.
Result<PeLayout> ReadPeLayout(std::span<const uint8_t> head, const std::string& what);

// The checksum summed piece by piece, pieces at any offsets and in any order, each byte once.
class PeChecksum {
 public:
  // UINT64_MAX: no field to leave out.
  explicit PeChecksum(uint64_t checksumOffset) : skip_(checksumOffset) {}
  void Add(int64_t offset, const uint8_t* data, size_t n);
  uint32_t Value(int64_t fileSize) const;

 private:
  uint64_t skip_;
  uint64_t sum_ = 0;
};

// Fills in the checksum of a whole file in memory.
Status SetPeChecksum(std::vector<uint8_t>& image, const std::string& what);

// A file's header is clean: the certificate table, if any, lies inside the file and ends it, and
// the checksum is right. Read through the file once.
Status CheckPeFile(InputFile& file, const std::string& what);

// `image` is `ours` as built, signed or not: the same bytes apart from the checksum and the
// certificate table's entry, then at most the zeros a signing tool pads to 8 bytes, then the table.
// False when it is not; an error when `image` is no PE file or its table is malformed.
Result<bool> SameProgramUnsigned(std::span<const uint8_t> image, std::span<const uint8_t> ours,
                                 const std::string& what);

// Writes through to `out`, summing the checksum of what is written; WriteAt must fill in only
// bytes first written as zeros (as the builder fills in records), which then count once.
class PeChecksumOutputFile final : public OutputFile {
 public:
  PeChecksumOutputFile(OutputFile& out, uint64_t checksumOffset) : out_(out), sum_(checksumOffset) {}
  Status Write(const void* data, int32_t n) override;
  Status WriteAt(int64_t offset, const void* data, int32_t n) override;
  Status Close() override { return out_.Close(); }
  int64_t Size() const { return size_; }
  // Writes the checksum into its field: the last thing written.
  Status Finish(size_t checksumOffset);

 private:
  OutputFile& out_;
  PeChecksum sum_;
  int64_t size_ = 0;
};

}  // namespace szybki
