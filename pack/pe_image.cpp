/*
 * Locates the checksum and certificate table fields of a PE image, and computes, checks and fills
 * in the checksum. ReadPeLayout finds the fields; SetPeChecksum, CheckPeFile and
 * SameProgramUnsigned call it first and work from the offsets it returns. PeChecksum keeps a
 * running sum that Add feeds and Value turns into the final number, so checksums made in memory,
 * read from a file or gathered while writing agree. With PeChecksumOutputFile, Finish has to
 * follow the other writes, because it uses the sum and size as they stand.
 */
#include "pack/pe_image.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace szybki {
namespace {

constexpr size_t PeOffsetField = 0x3C;
constexpr size_t OptionalHeaderAt = 24;  // after "PE\0\0" and the COFF header
constexpr size_t ChecksumField = 64;
constexpr size_t CertificateEntry = 4;  // the fifth data directory
constexpr uint16_t Pe32 = 0x10B, Pe32Plus = 0x20B;
constexpr size_t SignaturePadding = 8;  // a certificate table starts 8-byte aligned

Error NoPe(const std::string& what, const std::string& why) {
  return Error{ErrorKind::Unsupported, what + ": not a Windows program (" + why + ")"};
}

// The file's size and one bytes' count fit the 16-bit sum once folded.
uint32_t Folded(uint64_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // One fold can carry again, hence the loop: 0x2FFFF becomes 0x10001, then 2.
  return static_cast<uint32_t>(sum);
}

}  // namespace

Result<PeLayout> ReadPeLayout(std::span<const uint8_t> head, const std::string& what) {
  if (head.size() < PeOffsetField + 4 || head[0] != 'M' || head[1] != 'Z')
    return std::unexpected(NoPe(what, "it does not start with \"MZ\""));
  const size_t pe = GetLe32(head.data() + PeOffsetField);
  if (pe > head.size() - OptionalHeaderAt || std::memcmp(head.data() + pe, "PE\0\0", 4) != 0)
    return std::unexpected(NoPe(what, "no \"PE\" header where its start points"));
  const size_t optional = pe + OptionalHeaderAt;
  const uint16_t magic = GetLe16(head.data() + optional);
  // The directory count sits four bytes before the directories in both formats. An unknown magic
  // gets the PE32 offsets here and is refused just below.
  const size_t directories = optional + (magic == Pe32Plus ? 112 : 96);
  const size_t count = optional + (magic == Pe32Plus ? 108 : 92);
  if ((magic != Pe32 && magic != Pe32Plus) || directories + 8 * (CertificateEntry + 1) > head.size())
    return std::unexpected(NoPe(what, "its optional header is cut short or of an unknown kind"));
  // The certificate table is entry 4 counted from 0, so a header needs a count of at least 5.
  if (GetLe32(head.data() + count) <= CertificateEntry)
    return std::unexpected(NoPe(what, "its header has no certificate table entry"));
  PeLayout layout;
  layout.checksumOffset = optional + ChecksumField;
  layout.certificateEntryOffset = directories + 8 * CertificateEntry;
  layout.certificateOffset = GetLe32(head.data() + layout.certificateEntryOffset);
  layout.certificateSize = GetLe32(head.data() + layout.certificateEntryOffset + 4);
  return layout;
}

void PeChecksum::Add(int64_t offset, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto at = static_cast<uint64_t>(offset) + i;
    // The first comparison matters when skip_ is UINT64_MAX: the unsigned subtraction would wrap
    // to 1, 2 and 3 for offsets 0 to 2 and drop those bytes.
    if (at >= skip_ && at - skip_ < 4) continue;  // the CheckSum field itself
    // A byte at an odd file offset is the high half of its word: 0x12 at offset 3 adds 0x1200.
    // Parity comes from the file offset, not the index in the piece, so a piece may start at an
    // odd offset.
    sum_ += uint64_t{data[i]} << (8 * (at & 1));
  }
}

// The size is added after folding and is not folded itself, so the result can exceed 16 bits.
uint32_t PeChecksum::Value(int64_t fileSize) const { return Folded(sum_) + static_cast<uint32_t>(fileSize); }

Status SetPeChecksum(std::vector<uint8_t>& image, const std::string& what) {
  Result<PeLayout> layout = ReadPeLayout(image, what);
  if (!layout) return std::unexpected(layout.error());
  PeChecksum sum(layout->checksumOffset);
  sum.Add(0, image.data(), image.size());
  PutLe32(image.data() + layout->checksumOffset, sum.Value(static_cast<int64_t>(image.size())));
  return {};
}

Status CheckPeFile(InputFile& file, const std::string& what) {
  std::vector<uint8_t> piece(64 * 1024);
  if (Status seek = file.Seek(0); !seek) return seek;
  Result<int32_t> got = file.Read(piece.data(), static_cast<int32_t>(piece.size()));
  if (!got) return std::unexpected(got.error());
  Result<PeLayout> layout = ReadPeLayout(std::span(piece).first(static_cast<size_t>(*got)), what);
  if (!layout) return std::unexpected(layout.error());
  const int64_t size = file.Size();
  if (layout->certificateSize != 0 && int64_t{layout->certificateOffset} + int64_t{layout->certificateSize} != size)
    return Fail(ErrorKind::Unsupported, what + ": its certificate table entry points outside the file (offset " +
                                            std::to_string(layout->certificateOffset) + ", " +
                                            std::to_string(layout->certificateSize) + " bytes, in a file of " +
                                            std::to_string(size) + ")");
  // Taken before the loop below, which reuses the buffer for later pieces.
  const uint32_t stored = GetLe32(piece.data() + layout->checksumOffset);
  PeChecksum sum(layout->checksumOffset);
  // The first piece is already in the buffer from the header check, so the loop sums before it
  // reads. A read of 0 bytes ends it.
  for (int64_t at = 0; *got > 0;) {
    sum.Add(at, piece.data(), static_cast<size_t>(*got));
    at += *got;
    got = file.Read(piece.data(), static_cast<int32_t>(piece.size()));
    if (!got) return std::unexpected(got.error());
  }
  if (sum.Value(size) != stored)
    return Fail(ErrorKind::Unsupported, what + ": its PE checksum is wrong (" + std::to_string(stored) + ", not " +
                                            std::to_string(sum.Value(size)) + ")");
  return {};
}

Result<bool> SameProgramUnsigned(std::span<const uint8_t> image, std::span<const uint8_t> ours,
                                 const std::string& what) {
  Result<PeLayout> layout = ReadPeLayout(image, what);
  if (!layout) return std::unexpected(layout.error());
  size_t end = image.size();
  if (layout->certificateSize != 0) {
    if (uint64_t{layout->certificateOffset} + layout->certificateSize != image.size())
      return Fail(ErrorKind::Unsupported, what + ": its certificate table does not end the file");
    end = layout->certificateOffset;
  }
  // Up to seven bytes may lie between the program and the table: 2045 bytes padded to 2048 pass
  // this test, a gap of 8 does not.
  if (end < ours.size() || end - ours.size() >= SignaturePadding) return false;
  if (!std::all_of(image.begin() + static_cast<ptrdiff_t>(ours.size()), image.begin() + static_cast<ptrdiff_t>(end),
                   [](uint8_t b) { return b == 0; }))
    return false;
  // Field by field apart from the two a signing tool rewrites.
  auto same = [&](size_t from, size_t to) {
    // The offsets come from the image's header, so they are checked against the length of ours.
    // The image is at least that long, as tested above.
    return from <= to && to <= ours.size() &&
           std::equal(ours.begin() + static_cast<ptrdiff_t>(from), ours.begin() + static_cast<ptrdiff_t>(to),
                      image.begin() + static_cast<ptrdiff_t>(from));
  };
  const size_t checksum = layout->checksumOffset, entry = layout->certificateEntryOffset;
  return same(0, checksum) && same(checksum + 4, entry) && same(entry + 8, ours.size());
}

Status PeChecksumOutputFile::Write(const void* data, int32_t n) {
  sum_.Add(size_, static_cast<const uint8_t*>(data), static_cast<size_t>(n));
  size_ += n;
  return out_.Write(data, n);
}

// The size stays as it is, since this overwrites bytes already counted. Zeros added nothing to the
// sum, so adding the new bytes is enough.
Status PeChecksumOutputFile::WriteAt(int64_t offset, const void* data, int32_t n) {
  sum_.Add(offset, static_cast<const uint8_t*>(data), static_cast<size_t>(n));
  return out_.WriteAt(offset, data, n);
}

// The offset must be the one given to the constructor, whose four bytes the sum leaves out.
// Writing straight to out_ keeps the field out of the sum.
Status PeChecksumOutputFile::Finish(size_t checksumOffset) {
  uint8_t field[4];
  PutLe32(field, sum_.Value(size_));
  return out_.WriteAt(static_cast<int64_t>(checksumOffset), field, sizeof field);
}

}  // namespace szybki
