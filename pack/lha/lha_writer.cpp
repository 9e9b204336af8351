// Level-2 headers: the fixed part, then the header CRC, file-name and folder-name extended
// headers (layout in pack/lha/lha_format.h).
#include "pack/lha/lha_writer.h"

#include <vector>

#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "platform/bytes.h"

namespace szybki {

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every level-2 header below its 65535-byte limit.
constexpr size_t MaxName = 60000;

// Appends one extended header whose own "next size" field is left 0 for now.
void AppendExtended(Bytes& header, uint8_t type, std::string_view data) {
  size_t sizeField = header.size() - 2;  // the previous header's "next size"
  PutLe16(&header[sizeField], static_cast<uint16_t>(1 + data.size() + 2));
  header.push_back(type);
  header.insert(header.end(), data.begin(), data.end());
  header.resize(header.size() + 2, 0);
}

// "a\b\c.txt" gives the folder "a\xFFb\xFF" and the file "c.txt".
std::pair<std::string, std::string> SplitFolder(const std::string& name) {
  size_t cut = name.rfind('\\');
  if (cut == std::string::npos) return {"", name};
  std::string folder = name.substr(0, cut + 1);
  for (char& c : folder)
    if (c == '\\') c = static_cast<char>(lha::FolderSeparator);
  return {folder, name.substr(cut + 1)};
}

Bytes FixedPart(const LhaOutputMember& member, uint64_t packedSize) {
  Bytes header(lha::Level2BaseSize, 0);
  for (int i = 0; i < lha::MethodSize; ++i) header[lha::MethodOffset + i] = static_cast<uint8_t>(member.method[i]);
  PutLe32(&header[lha::PackedSizeOffset], static_cast<uint32_t>(packedSize));
  PutLe32(&header[lha::OriginalSizeOffset], member.originalSize);
  PutLe32(&header[15], LhaFixedTimeStamp);
  header[19] = lha::ReservedByte;
  header[lha::LevelOffset] = 2;
  PutLe16(&header[lha::Level2CrcOffset], member.crc);
  header[lha::Level2OsIdOffset] = lha::OsIdWindows;
  return header;
}

Bytes Level2Header(const LhaOutputMember& member, uint64_t packedSize, bool withAttribute) {
  auto [folder, file] = SplitFolder(member.name);
  Bytes header = FixedPart(member, packedSize);
  size_t crcField = header.size() + 1;
  AppendExtended(header, lha::ExtHeaderCrc, std::string_view("\0\0", 2));
  AppendExtended(header, lha::ExtFileName, file);
  if (!folder.empty()) AppendExtended(header, lha::ExtFolderName, folder);
  if (withAttribute) AppendExtended(header, lha::ExtAttribute, std::string_view("\x20\0", 2));
  PutLe16(&header[0], static_cast<uint16_t>(header.size()));
  PutLe16(&header[crcField], Crc16(header));
  return header;
}

// A header size whose low byte is 0 would read as the end of the archive. Some writers pad such
// a header with a byte, but 7-Zip then looks for the data one byte early; an attribute extended
// header (5 bytes) moves the size off the multiple of 256 in a way every reader follows.
Result<Bytes> MemberHeader(const LhaOutputMember& member, uint64_t packedSize) {
  if (member.method.size() != lha::MethodSize) return Fail(ErrorKind::Usage, member.name + ": bad method id");
  if (packedSize > UINT32_MAX) return Fail(ErrorKind::Unsupported, member.name + ": too large for LHA");
  if (member.name.size() > MaxName) return Fail(ErrorKind::Unsupported, member.name + ": name too long for LHA");
  Bytes header = Level2Header(member, packedSize, false);
  if ((header.size() & 0xFF) == 0) header = Level2Header(member, packedSize, true);
  return header;
}

Status WriteAll(OutputStream& out, std::span<const uint8_t> bytes) {
  constexpr size_t Piece = size_t{1} << 30;
  for (size_t at = 0; at < bytes.size(); at += Piece) {
    size_t n = std::min(Piece, bytes.size() - at);
    if (auto wrote = out.Write(bytes.data() + at, static_cast<int32_t>(n)); !wrote) return wrote;
  }
  return {};
}

}  // namespace

Status LhaWriter::Add(const LhaOutputMember& member) {
  if (auto header = AddHeader(member, member.packed.size()); !header) return header;
  return WriteAll(out_, member.packed);
}

Status LhaWriter::AddHeader(const LhaOutputMember& member, uint64_t packedSize) {
  auto header = MemberHeader(member, packedSize);
  if (!header) return std::unexpected(header.error());
  return WriteAll(out_, *header);
}

Status LhaWriter::Finish() {
  const uint8_t end = 0;
  return out_.Write(&end, 1);
}

}  // namespace szybki
