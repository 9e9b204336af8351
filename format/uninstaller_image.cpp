/*
 * Builds the 16-byte header that precedes an embedded uninstaller, recognises such an image by its
 * magic, and copies it out while checking it. The copy starts with the magic test and depends on
 * the file position that test leaves, just past the magic, to read the size and CRC-32 next. The
 * image then passes through in pieces, so the CRC-32 is settled only after everything has been
 * written.
 */
#include "format/uninstaller_image.h"

#include <algorithm>

#include "format/bounded_reader.h"
#include "format/crc32.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

Status ImageDamaged(const char* why) {
  return Fail(ErrorKind::Damaged, std::string("the installer's uninstaller ") + why);
}

}  // namespace

std::array<uint8_t, UninstallerImageHeaderSize> UninstallerImageHeader(uint32_t size, uint32_t crc) {
  std::array<uint8_t, UninstallerImageHeaderSize> header{};
  std::copy(UninstallerImageMagic.begin(), UninstallerImageMagic.end(), header.begin());
  PutLe32(header.data() + 8, size);
  PutLe32(header.data() + 12, crc);
  return header;
}

Result<bool> UninstallerImageAt(InputFile& file, int64_t offset) {
  // Subtracting from the file's size avoids overflow for a huge offset. In a file shorter than the
  // magic the limit is negative, so every offset gives false.
  if (offset < 0 || offset > file.Size() - static_cast<int64_t>(UninstallerImageMagic.size())) return false;
  if (Status seek = file.Seek(offset); !seek) return std::unexpected(seek.error());
  std::array<uint8_t, UninstallerImageMagic.size()> magic{};
  Result<int32_t> got = file.Read(magic.data(), static_cast<int32_t>(magic.size()));
  if (!got) return std::unexpected(got.error());
  return *got == static_cast<int32_t>(magic.size()) && magic == UninstallerImageMagic;
}

Status CopyUninstallerImage(InputFile& file, int64_t offset, OutputStream& out) {
  Result<bool> found = UninstallerImageAt(file, offset);
  if (!found) return std::unexpected(found.error());
  if (!*found) return ImageDamaged("is missing");
  uint8_t fields[8];
  Result<int32_t> got = file.Read(fields, sizeof fields);
  if (!got) return std::unexpected(got.error());
  const uint32_t size = GetLe32(fields);
  // The upper bound also makes the later cast of size to int32_t lossless.
  if (*got != sizeof fields || size == 0 || size > MaxUninstallerImage) return ImageDamaged("has no valid size");
  BoundedReader reader(file, static_cast<int32_t>(size));
  if (!reader.Ready()) return std::unexpected(BoundedReaderOutOfMemory());
  Crc32 crc;
  for (;;) {
    Result<std::span<const uint8_t>> piece = reader.NextPiece();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) break;
    crc.Update(*piece);
    if (Status put = out.Write(piece->data(), static_cast<int32_t>(piece->size())); !put) return put;
  }
  // On a mismatch `out` already holds the whole image, so the caller must not keep it when this
  // returns an error.
  return crc.Value() == GetLe32(fields + 4) ? Status{} : ImageDamaged("does not match its CRC-32");
}

}  // namespace szybki
