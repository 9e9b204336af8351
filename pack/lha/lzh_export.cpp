// to-lzh: each entry decoded once (checked against its size and integrity tag, and for the CRC-16
// its LHA header needs), its packed stream carried over as it is (its segment map left out: LHA
// readers want the stream alone); both straight from the
// installer through a fixed buffer, so an entry of any size costs no more memory than that.
#include "pack/lha/lzh_export.h"

#include "extract/payload_reader.h"
#include "format/archive_index.h"
#include "format/bounded_reader.h"
#include "format/payload_format.h"
#include "format/segment_map.h"
#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "pack/lha/lha_writer.h"

namespace szybki {

namespace {

// Installer names may use "/" between folders too; LHA's folder header wants one separator.
std::string WithBackslashes(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The block's bit stream, behind its size prefix and before its segment map, from the installer
// to the archive.
Status CopyBitStream(InputFile& installer, const ArchiveEntry& entry, int32_t streamBytes, OutputStream& out) {
  if (auto seek = installer.Seek(entry.BlockOffset() + PackedBlockPrefixSize); !seek) return seek;
  BoundedReader stream(installer, streamBytes);
  if (!stream.Ready()) return std::unexpected(BoundedReaderOutOfMemory());
  for (;;) {
    auto piece = stream.NextPiece();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) return {};
    if (auto put = out.Write(piece->data(), static_cast<int32_t>(piece->size())); !put) return put;
  }
}

Status ExportEntry(InputFile& installer, const ArchiveEntry& entry, LhaWriter& writer, OutputStream& out,
                   LzhExportCounts& counts) {
  Crc16OutputStream contents;
  if (auto decoded = DecodeEntry(entry, installer, contents); !decoded)
    return std::unexpected(WithContext(decoded.error(), entry.name));
  LhaOutputMember member;
  member.name = WithBackslashes(entry.name);
  member.originalSize = static_cast<uint32_t>(contents.Written());
  member.crc = contents.Crc();
  // An empty file is stored: a -lh5- member of size 0 is unusual enough to trip LHA tools.
  const bool empty = contents.Written() == 0;
  member.method = empty ? lha::MethodLh0 : lha::MethodLh5;
  Result<SegmentMap> map = ReadSegmentMap(installer, entry);
  if (!map) return std::unexpected(WithContext(map.error(), entry.name));
  const int32_t streamBytes = empty ? 0 : map->streamBytes;
  if (auto header = writer.AddHeader(member, static_cast<uint64_t>(streamBytes)); !header) return header;
  ++counts.files;
  counts.unpackedBytes += contents.Written();
  counts.packedBytes += streamBytes;
  if (empty) return {};
  if (auto copied = CopyBitStream(installer, entry, streamBytes, out); !copied)
    return std::unexpected(WithContext(copied.error(), entry.name));
  return {};
}

}  // namespace

Result<LzhExportCounts> ExportToLzh(InputFile& installer, const std::string& installerName, OutputStream& out) {
  auto index = ScanArchive(installer, PayloadOffset, "");
  if (!index) return std::unexpected(WithContext(index.error(), installerName));
  LhaWriter writer(out);
  LzhExportCounts counts;
  for (const ArchiveEntry& entry : index->entries) {
    if (auto put = ExportEntry(installer, entry, writer, out, counts); !put)
      return std::unexpected(WithContext(put.error(), installerName));
  }
  if (Status finished = writer.Finish(); !finished) return std::unexpected(finished.error());
  return counts;
}

}  // namespace szybki
