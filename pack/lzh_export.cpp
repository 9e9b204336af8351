// to-lzh: each entry decoded once (checked against its size and integrity tag, and for the CRC-16
// its LHA header needs), its packed stream carried over as it is.
#include "pack/lzh_export.h"

#include "format/archive_index.h"
#include "extract/payload_reader.h"
#include "format/payload_format.h"
#include "pack/crc16.h"
#include "pack/lha_format.h"
#include "pack/lha_writer.h"
#include "platform/memory_stream.h"

namespace szybki {

namespace {

// Installer names may use "/" between folders too; LHA's folder header wants one separator.
std::string WithBackslashes(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

Status ExportEntry(InputFile& installer, const ArchiveEntry& entry, LhaWriter& writer, LzhExportCounts& counts) {
  MemoryStream block;
  if (auto read = ReadPackedBlock(installer, entry, block); !read) return read;
  Crc16OutputStream contents;
  if (auto decoded = DecodeEntry(entry, block, contents); !decoded) return std::unexpected(WithContext(decoded.error(), entry.name));
  LhaOutputMember member;
  member.name = WithBackslashes(entry.name);
  member.originalSize = static_cast<uint32_t>(contents.Written());
  member.crc = contents.Crc();
  // An empty file is stored: a -lh5- member of size 0 is unusual enough to trip LHA tools.
  const bool empty = contents.Written() == 0;
  member.method = empty ? lha::MethodLh0 : lha::MethodLh5;
  if (!empty) member.packed = std::span(block.Bytes()).subspan(PackedBlockPrefixSize);
  ++counts.files;
  counts.unpackedBytes += contents.Written();
  counts.packedBytes += static_cast<int64_t>(member.packed.size());
  return writer.Add(member);
}

}  // namespace

Result<LzhExportCounts> ExportToLzh(InputFile& installer, const std::string& installerName, OutputStream& out) {
  auto index = ScanArchive(installer, PayloadOffset, "");
  if (!index) return std::unexpected(WithContext(index.error(), installerName));
  LhaWriter writer(out);
  LzhExportCounts counts;
  for (const ArchiveEntry& entry : index->entries) {
    if (auto put = ExportEntry(installer, entry, writer, counts); !put)
      return std::unexpected(WithContext(put.error(), installerName));
  }
  if (Status finished = writer.Finish(); !finished) return std::unexpected(finished.error());
  return counts;
}

}  // namespace szybki
