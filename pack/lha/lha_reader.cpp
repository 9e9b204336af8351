// LHA header parsing: one function per header level and one for the chain of extended headers.
// Header layouts: pack/lha/lha_format.h.
#include "pack/lha/lha_reader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <span>

#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "platform/bytes.h"

namespace szybki {

namespace {

using Bytes = std::vector<uint8_t>;

// Level-1 extended headers are outside the one-byte header size; this caps what one member's
// chain may take in memory (far above anything a writer puts there).
constexpr int64_t MaxExtendedHeaders = int64_t{1} << 20;
// The shortest header of any level: level 0 with an empty name.
constexpr int MinHeaderSize = lha::OldNameOffset + 2;

std::unexpected<Error> Damaged(const std::string& why) { return Fail(ErrorKind::Damaged, why); }

// Reads exactly n bytes or fails; header parsing and ReadLhaMemberData both go through it. The
// range is checked against the file size before the buffer is allocated, so a damaged size field
// cannot ask for more memory than the file has bytes.
Result<Bytes> ReadAt(InputFile& file, int64_t position, int64_t n) {
  if (n > INT32_MAX) return Damaged("member is larger than 2 GiB");
  // Subtracting from the file size avoids the overflow that position + n could have. A position
  // past the end leaves a negative remainder, so even n = 0 is refused there.
  if (position < 0 || n < 0 || n > file.Size() - position) return Damaged("header is cut short by the end of the file");
  Bytes bytes(static_cast<size_t>(n));
  if (auto seek = file.Seek(position); !seek) return std::unexpected(seek.error());
  auto got = file.Read(bytes.data(), static_cast<int32_t>(n));
  if (!got) return std::unexpected(got.error());
  if (*got != n) return Damaged("header is cut short by the end of the file");
  return bytes;
}

// Folder names come with "\", "/" or, in the folder-name extended header, 0xFF between parts.
std::string NormaliseName(std::span<const uint8_t> raw, bool ffSeparates) {
  std::string name;
  for (uint8_t c : raw) {
    bool separator = c == '/' || c == '\\' || (ffSeparates && c == lha::FolderSeparator);
    name.push_back(separator ? '\\' : static_cast<char>(c));
  }
  return name;
}

// Trailing separators are dropped first, so "data\" and "a.txt" give "data\a.txt" without a
// doubled separator. With no file name the folder alone is the result.
std::string JoinName(std::string folder, const std::string& file) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (folder.empty()) return file;
  if (file.empty()) return folder;
  return folder + "\\" + file;
}

// Collected while the chain is walked and applied by FinishMember. An empty optional means the
// header was absent; when a type occurs twice, the later one wins.
struct ExtendedFields {
  std::optional<std::string> fileName;
  std::optional<std::string> folderName;
  std::optional<size_t> crcFieldOffset;  // offset in the header of the header CRC
};

Status TakeExtendedHeader(std::span<const uint8_t> ext, size_t offset, ExtendedFields& fields) {
  // Leaves out the type byte in front and the two-byte next size at the end. The caller must have
  // checked that ext has at least 3 bytes, or the subtraction would wrap.
  std::span<const uint8_t> data = ext.subspan(1, ext.size() - lha::ExtHeaderMinSize);
  switch (ext[0]) {
    case lha::ExtHeaderCrc:
      if (data.size() < 2) return Damaged("header CRC field is too short");
      // The CRC follows the type byte, hence + 1. The two-byte check above lets CheckHeaderCrc
      // touch this offset and the next without a check of its own.
      fields.crcFieldOffset = offset + 1;
      break;
    case lha::ExtFileName:
      fields.fileName = NormaliseName(data, false);
      break;
    case lha::ExtFolderName:
      fields.folderName = NormaliseName(data, true);
      break;
    case lha::ExtLargeSizes:
      return Damaged("64-bit sizes are not supported");
    default:
      break;  // time stamps, attributes, owners: nothing an installer carries
  }
  return {};
}

// Walks the chain that starts at `start` with size `size`; returns the offset after its end.
Result<size_t> ParseExtendedHeaders(std::span<const uint8_t> header, size_t start, uint16_t size,
                                    ExtendedFields& fields) {
  size_t at = start;
  while (size != 0) {
    // Besides protecting the subtraction in TakeExtendedHeader, this minimum moves the walk
    // forward at every step, so it must end.
    if (size < lha::ExtHeaderMinSize) return Damaged("extended header shorter than 3 bytes");
    // The offset never passes header.size(), because each step is checked here before it is added;
    // the unsigned subtraction therefore cannot wrap.
    if (size > header.size() - at) return Damaged("extended header runs past the header");
    std::span<const uint8_t> ext = header.subspan(at, size);
    if (auto taken = TakeExtendedHeader(ext, at, fields); !taken) return std::unexpected(taken.error());
    at += size;
    size = GetLe16(&ext[ext.size() - 2]);
  }
  return at;
}

Status CheckHeaderCrc(const Bytes& header, const ExtendedFields& fields) {
  if (!fields.crcFieldOffset) return {};
  size_t at = *fields.crcFieldOffset;
  // The stored CRC was computed with its own field as zero, so the sum is taken over a copy with
  // those two bytes cleared. The original is still needed for the comparison.
  Bytes zeroed = header;
  zeroed[at] = zeroed[at + 1] = 0;
  if (Crc16(zeroed) != GetLe16(&header[at])) return Damaged("header CRC does not match");
  return {};
}

// Level-1 extended headers follow the basic header in the file; appends them to it.
Result<size_t> AppendLevel1Chain(InputFile& file, int64_t position, Bytes& header, int64_t limit) {
  size_t basic = header.size();
  // The last two bytes of the basic header start the chain. TakeOldName has to run first: it makes
  // sure that these bytes lie beyond the name and its CRC.
  uint16_t size = GetLe16(&header[basic - 2]);
  while (size != 0) {
    if (size < lha::ExtHeaderMinSize) return Damaged("extended header shorter than 3 bytes");
    // Checked before each read, so the buffer never grows by more than the limit, whatever sizes
    // the chain claims.
    if (static_cast<int64_t>(header.size() - basic) + size > limit)
      return Damaged("extended headers are longer than the member");
    // The buffer is an unbroken copy of the file from `position`, so its current length is also
    // the distance to the next extended header.
    auto ext = ReadAt(file, position + static_cast<int64_t>(header.size()), size);
    if (!ext) return std::unexpected(ext.error());
    header.insert(header.end(), ext->begin(), ext->end());
    size = GetLe16(&ext->data()[size - 2]);
  }
  return header.size() - basic;
}

Status CheckChecksum(const Bytes& header) {
  uint8_t sum = 0;
  // Starts at 2 because the size byte and the checksum itself are not part of the sum.
  for (size_t i = 2; i < header.size(); ++i) sum = static_cast<uint8_t>(sum + header[i]);
  if (sum != header[1]) return Damaged("header checksum does not match");
  return {};
}

// Reads up to offset 20 without checks, so callers must first have made sure of a header of at
// least the fixed size.
void TakeCommonFields(const Bytes& header, LhaMember& member) {
  member.method.assign(reinterpret_cast<const char*>(&header[lha::MethodOffset]), lha::MethodSize);
  member.headerLevel = header[lha::LevelOffset];
  member.packedSize = GetLe32(&header[lha::PackedSizeOffset]);
  member.originalSize = GetLe32(&header[lha::OriginalSizeOffset]);
}

// The header CRC is checked before the names are applied. An extended file name replaces the one
// from the basic header; a level-2 header has no other source for it. The folder is then put in
// front.
Status FinishMember(const Bytes& header, const ExtendedFields& fields, LhaMember& member) {
  if (auto crc = CheckHeaderCrc(header, fields); !crc) return crc;
  if (fields.fileName) member.name = *fields.fileName;
  member.name = JoinName(fields.folderName.value_or(""), member.name);
  return {};
}

// The name and CRC of a level-0 or level-1 header, after the fixed fields.
Status TakeOldName(const Bytes& header, LhaMember& member) {
  size_t nameLength = header[lha::OldNameLengthOffset];
  // After the name come two bytes of CRC and, at level 1, the OS id and the first extended size. A
  // 5-byte name thus needs 22 + 5 + 2 = 29 bytes at level 0 and 32 at level 1.
  size_t needed = lha::OldNameOffset + nameLength + 2 + (member.headerLevel == 1 ? 3 : 0);
  if (header.size() < needed) return Damaged("name runs past the header");
  member.name = NormaliseName(std::span(header).subspan(lha::OldNameOffset, nameLength), false);
  member.crc = GetLe16(&header[lha::OldNameOffset + nameLength]);
  return {};
}

// Level 1 counts its extended headers in the packed size; reads them and takes them out of it.
Status TakeLevel1Extensions(InputFile& file, int64_t position, Bytes& header, LhaMember& member,
                            ExtendedFields& fields) {
  // Taken before the chain is appended, as the header grows in the next call and parsing must
  // start where the basic part ended.
  size_t basic = header.size();
  auto chain = AppendLevel1Chain(file, position, header, std::min(member.packedSize, MaxExtendedHeaders));
  if (!chain) return std::unexpected(chain.error());
  auto parsed = ParseExtendedHeaders(header, basic, GetLe16(&header[basic - 2]), fields);
  if (!parsed) return std::unexpected(parsed.error());
  // With a packed size of 100 and a chain of 30 bytes, 70 bytes of data remain. The limit passed
  // above keeps the result from going below zero.
  member.packedSize -= static_cast<int64_t>(*chain);
  return {};
}

// Levels 0 and 1: a one-byte header size and a checksum over it.
Result<LhaMember> ReadOldHeader(InputFile& file, int64_t position, const Bytes& start) {
  // The size byte does not count itself or the checksum: a value of 30 means 32 bytes in the file.
  auto header = ReadAt(file, position, start[0] + 2);
  if (!header) return std::unexpected(header.error());
  if (header->size() < MinHeaderSize) return Damaged("header size is below the fixed part of a header");
  if (auto sum = CheckChecksum(*header); !sum) return std::unexpected(sum.error());
  LhaMember member;
  TakeCommonFields(*header, member);
  if (auto named = TakeOldName(*header, member); !named) return std::unexpected(named.error());
  ExtendedFields fields;
  if (member.headerLevel == 1) {
    if (auto ext = TakeLevel1Extensions(file, position, *header, member, fields); !ext)
      return std::unexpected(ext.error());
  }
  // Must come after the level-1 extensions, when the header's length includes the chain and so
  // reaches to the packed data.
  member.dataOffset = position + static_cast<int64_t>(header->size());
  if (auto done = FinishMember(*header, fields, member); !done) return std::unexpected(done.error());
  return member;
}

// Level 2: a two-byte size that counts the extended headers too, and no checksum byte.
Result<LhaMember> ReadLevel2Header(InputFile& file, int64_t position, const Bytes& start) {
  uint16_t size = GetLe16(start.data());
  // Makes the fixed fields and the first extended size at offset 24 readable below, and lets the
  // chain start at 26 within the header.
  if (size < lha::Level2BaseSize) return Damaged("header size is below the fixed part of a level-2 header");
  auto header = ReadAt(file, position, size);
  if (!header) return std::unexpected(header.error());
  LhaMember member;
  TakeCommonFields(*header, member);
  member.crc = GetLe16(&(*header)[lha::Level2CrcOffset]);
  ExtendedFields fields;
  auto parsed =
      ParseExtendedHeaders(*header, lha::Level2BaseSize, GetLe16(&(*header)[lha::Level2FirstExtSizeOffset]), fields);
  if (!parsed) return std::unexpected(parsed.error());
  // Uses the stated header size, not the end of the chain, so bytes left between the two are
  // skipped.
  member.dataOffset = position + size;
  if (auto done = FinishMember(*header, fields, member); !done) return std::unexpected(done.error());
  return member;
}

Result<LhaMember> ReadMemberHeader(InputFile& file, int64_t position) {
  // Near the end of the file fewer than 26 bytes may be left, and a short level-0 header is still
  // valid there. These bytes only serve to recognise the level; the function for that level reads
  // the header again in full.
  auto start = ReadAt(file, position, std::min<int64_t>(lha::Level2BaseSize, file.Size() - position));
  if (!start) return std::unexpected(start.error());
  if (start->size() < MinHeaderSize) return Damaged("header is cut short by the end of the file");
  const Bytes& s = *start;
  if (s[lha::MethodOffset] != '-' || s[lha::MethodOffset + lha::MethodSize - 1] != '-')
    return Damaged("not an LHA header (no method id)");
  // The level byte is at offset 20 in every supported layout, so it can be read before the layout
  // is known.
  switch (s[lha::LevelOffset]) {
    case 0:
    case 1:
      return ReadOldHeader(file, position, s);
    case 2:
      return ReadLevel2Header(file, position, s);
    default:
      return Damaged("header level " + std::to_string(s[lha::LevelOffset]) + " is not supported");
  }
}

// Names a failing header by its offset, since no member name is available until the header has
// been parsed.
std::string MemberContext(const std::string& archiveName, int64_t position) {
  return archiveName + ": header at offset " + std::to_string(position);
}

Status CheckMemberData(const InputFile& file, const LhaMember& member) {
  if (member.packedSize < 0) return Damaged("extended headers are longer than the member");
  // The header was read in full, so dataOffset is within the file and the difference is not
  // negative.
  if (member.packedSize > file.Size() - member.dataOffset)
    return Damaged("packed data runs past the end of the archive");
  return {};
}

// The archive ends at the end of the file or at a header-size byte of 0.
Result<bool> AtArchiveEnd(InputFile& file, int64_t position) {
  if (position >= file.Size()) return true;
  auto first = ReadAt(file, position, 1);
  if (!first) return std::unexpected(first.error());
  return (*first)[0] == 0;
}

}  // namespace

bool LhaMember::IsFolder() const { return method == lha::MethodFolder; }

Result<std::vector<LhaMember>> ReadLhaArchive(InputFile& file, const std::string& archiveName) {
  std::vector<LhaMember> members;
  int64_t position = 0;
  // Each header takes at least 24 bytes and CheckMemberData refuses a negative packed size, so the
  // position grows on every pass and the loop ends. One bad member fails the whole archive; no
  // partial list is returned.
  for (;;) {
    auto end = AtArchiveEnd(file, position);
    if (!end) return std::unexpected(WithContext(end.error(), archiveName));
    if (*end) return members;
    auto member = ReadMemberHeader(file, position);
    if (!member) return std::unexpected(WithContext(member.error(), MemberContext(archiveName, position)));
    if (auto data = CheckMemberData(file, *member); !data)
      return std::unexpected(WithContext(data.error(), archiveName + ": " + member->name));
    position = member->dataOffset + member->packedSize;
    members.push_back(std::move(*member));
  }
}

// Returns the bytes as stored, still packed and not compared with the member's CRC. ReadAt refuses
// a member whose packed size is above INT32_MAX, though listing the archive accepts it.
Result<std::vector<uint8_t>> ReadLhaMemberData(InputFile& file, const LhaMember& member) {
  auto data = ReadAt(file, member.dataOffset, member.packedSize);
  if (!data) return std::unexpected(WithContext(data.error(), member.name));
  return data;
}

}  // namespace szybki
