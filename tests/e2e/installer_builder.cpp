// Stub + archive, in memory, then written out by the scenario.
#include "tests/e2e/installer_builder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "format/archive_writer.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "lzh/bit_writer.h"
#include "lzh/lzh_encoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "testing/archive_fixture.h"

namespace szybki::e2e {
namespace {

// Assembles complete installer images in memory: the stub read from disk, zeros up to
// PayloadOffset, then an archive written through a MemoryStream. BuildInstaller makes some
// forgeries while it writes entries and leaves the rest to Forge, which patches the finished bytes
// relative to the start of the last packed block. BuildBigInstaller instead writes its bit stream
// by hand and takes the CRC over contents generated in pieces. Helpers report no errors to their
// callers: a failed step ends the process through Abort with exit code 2.
[[noreturn]] void Abort(const std::string& why) {
  std::fprintf(stderr, "e2e: %s\n", why.c_str());
  std::exit(2);
}

// `relative` is empty or ends in a backslash, so it serves both as the path below `root` and as
// the prefix of the entry names: with "sub\" the search is root + "sub\*" and a hit becomes
// "sub\a.txt". A folder that cannot be searched adds nothing, and an empty one leaves no trace in
// `files`.
void CollectFolder(const std::string& root, const std::string& relative, std::vector<PayloadFile>& files) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // Following these two would recurse without end. `continue` in a do-while still evaluates the
    // condition, so the search moves on.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectFolder(root, relative + name + "\\", files);
    else
      files.push_back({relative + name, ReadWholeFile(root + relative + name)});
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The whole PackedBlock of one file: its size, then its -lh5- stream.
std::vector<uint8_t> PackedBlockOf(const std::vector<uint8_t>& bytes) {
  Result<std::vector<uint8_t>> stream = LzhEncodeBytes(bytes, EncodeLevel::Default);
  if (!stream) Abort("encoding failed: " + stream.error().message);
  std::vector<uint8_t> block(PackedBlockPrefixSize);
  PutLe32(block.data(), static_cast<uint32_t>(bytes.size()));
  block.insert(block.end(), stream->begin(), stream->end());
  return block;
}

bool Tagged(Forgery forgery) {
  return forgery == Forgery::FlippedPackedBit || forgery == Forgery::FlippedUnpackedCrc ||
         forgery == Forgery::FlippedLongNameBit;
}

// A 72-byte name in the folder of `name`: too long for a tag in the record.
std::string LongName(const std::string& name) {
  // The folder part, its backslash included, may be at most 68 bytes, because ".txt" takes the
  // other four. For "sub\a.txt" it is 4 bytes long, so 72 - 4 - 4 = 64 letters are filled in.
  const size_t folder = name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1;
  std::string longName = name.substr(0, folder) + std::string(72 - folder - 4, 'L') + ".txt";
  if (longName.size() != 72) Abort("cannot make a 72-byte name from " + name);
  return longName;
}

// One bit in the middle of the last entry's bit stream, found through its PackedSize.
void FlipInLastStream(std::vector<uint8_t>& installer, size_t lastBlockStart) {
  // The entry's record stands directly before its block, so stepping back by EntryRecordSize
  // reaches it. The end of the installer cannot give the stream's length, as an integrity table
  // may follow the block.
  const size_t packedSize = GetLe32(installer.data() + lastBlockStart - EntryRecordSize + RecordPackedSizeOffset);
  const size_t stream = lastBlockStart + PackedBlockPrefixSize;
  // PackedSize counts the size prefix too, so it is taken off first: in a stream of 100 bytes,
  // byte 50 changes.
  installer[stream + (packedSize - PackedBlockPrefixSize) / 2] ^= 0x10;
}

// The writer refuses hostile names, so they are put into the last record afterwards (the
// archive is untagged, no tag covers the name).
void RenameLastEntry(std::vector<uint8_t>& installer, size_t lastBlockStart, const std::string& newName) {
  const size_t name = lastBlockStart - EntryRecordSize + RecordNameOffset;
  // The whole field is cleared first so that nothing of a longer old name stays behind the new
  // one. The first byte holds the length, which leaves NameFieldSize - 1 bytes for the name.
  std::fill_n(installer.begin() + static_cast<long>(name), NameFieldSize, 0);
  installer[name] = static_cast<uint8_t>(newName.size());
  std::copy(newName.begin(), newName.end(), installer.begin() + static_cast<long>(name + 1));
}

std::string LowerCase(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Works on the finished image, since its offsets count from the installer's first byte. Cases that
// change the last entry need at least one file.
void Forge(std::vector<uint8_t>& installer, size_t lastBlockStart, const std::vector<PayloadFile>& files,
           Forgery forgery) {
  switch (forgery) {
    case Forgery::None:
    case Forgery::LetterCaseDuplicate:
    case Forgery::Bomb:
    case Forgery::FlippedUnpackedCrc:
      break;  // built so
    case Forgery::DamagedHeader:
      // XOR with a nonzero value changes the byte whatever it was.
      installer[PayloadOffset] ^= 0x5A;
      break;
    case Forgery::Truncated:
      // Half of what follows the block's start stays, so of 100 bytes 50 remain, while the record
      // before it still gives the full PackedSize.
      installer.resize(lastBlockStart + (installer.size() - lastBlockStart) / 2);
      break;
    case Forgery::DamagedData:
      // All ones: the first code-length count says 31 lengths for a code of 19 symbols.
      std::fill(installer.begin() + static_cast<long>(lastBlockStart + PackedBlockPrefixSize),
                installer.begin() + static_cast<long>(std::min(installer.size(), lastBlockStart + 24)), 0xFF);
      break;
    case Forgery::EscapingName:
      return RenameLastEntry(installer, lastBlockStart, EscapingEntryName);
    case Forgery::DeviceName:
      return RenameLastEntry(installer, lastBlockStart, "sub\\NUL.txt");
    case Forgery::StreamName:
      return RenameLastEntry(installer, lastBlockStart, "a.txt:evil");
    case Forgery::DrivePath:
      return RenameLastEntry(installer, lastBlockStart, DriveEntryName);
    case Forgery::CaseDuplicate:
      // Needs at least two files: with one, the first entry is also the last and nothing clashes.
      return RenameLastEntry(installer, lastBlockStart, LowerCase(files.front().name));
    case Forgery::NegativeSize:
      // The block begins with the unpacked size in little-endian order; all ones read as -1 in a
      // signed 32-bit field.
      PutLe32(installer.data() + lastBlockStart, 0xFFFFFFFFu);
      break;
    case Forgery::FlippedPackedBit:
    case Forgery::FlippedLongNameBit:
      return FlipInLastStream(installer, lastBlockStart);
  }
}

// The writer checks each name on its own, so a pair that clashes is written as it is. The bytes
// are a with ogonek and its capital in Windows-1250, "¹" and "¥" in Windows-1252: a machine of
// either code page must refuse them, as the archive does not say which one it was made for.
std::vector<PayloadFile> WithForgedFiles(std::vector<PayloadFile> files, Forgery forgery) {
  // These go after the sorted files and before the header is written, so the entry count includes
  // them.
  if (forgery == Forgery::LetterCaseDuplicate) {
    files.push_back({"\xB9.txt", {'a'}});
    files.push_back({"\xA5.txt", {'A'}});
  }
  return files;
}

}  // namespace

int64_t BigEntrySize(int64_t middleBytes) {
  return static_cast<int64_t>(BigEntryHead.size() + BigEntryTail.size()) + middleBytes;
}

// Computes bytes from their position alone, so any window of the entry can be made without the
// rest. With 256 middle bytes, 0 to 28 are the head, 29 to 284 the fill and 285 to 294 the tail.
// The window must end within BigEntrySize, or the tail would be indexed past its end.
void BigEntryContents(int64_t middleBytes, int64_t offset, std::span<uint8_t> out) {
  const auto head = static_cast<int64_t>(BigEntryHead.size());
  for (size_t i = 0; i < out.size();) {
    const int64_t at = offset + static_cast<int64_t>(i);
    if (at < head) {
      out[i++] = static_cast<uint8_t>(BigEntryHead[static_cast<size_t>(at)]);
    } else if (at < head + middleBytes) {
      // The run stops at the end of the middle or of `out`, whichever comes first. For 256 middle
      // bytes, offset 280 and a window of 10, it fills 5 bytes and leaves 5 to the tail.
      const size_t n =
          static_cast<size_t>(std::min<int64_t>(head + middleBytes - at, static_cast<int64_t>(out.size() - i)));
      std::fill_n(out.begin() + static_cast<long>(i), n, static_cast<uint8_t>(BigEntryHead.back()));
      i += n;
    } else {
      out[i++] = static_cast<uint8_t>(BigEntryTail[static_cast<size_t>(at - head - middleBytes)]);
    }
  }
}

namespace {

// Each character as a block of one code through a single-value literal code.
void PutCharacters(BitWriter& bits, std::string_view text) {
  // A code with a single value needs no bits per symbol, so a block ends with its tables:
  // 16+5+5+9+9+4+4 = 52 bits for each character.
  for (char c : text) {
    bits.Put(16, 1);                       // block size: one code
    bits.Put(5, 0);                        // code-length code: one value,
    bits.Put(5, 0);                        //   unused
    bits.Put(9, 0);                        // literal/length code: one value,
    bits.Put(9, static_cast<uint8_t>(c));  //   the character
    bits.Put(4, 0);                        // position code: one value,
    bits.Put(4, 0);                        //   unused
  }
}

}  // namespace

std::vector<uint8_t> BuildBigInstaller(const std::string& stubPath, const std::string& name, int64_t middleBytes) {
  // Each repeat stands for 256 bytes, so 1024 gives four and 1000 is refused. The total must also
  // fit the signed 32-bit size field.
  if (middleBytes % 256 != 0 || BigEntrySize(middleBytes) > INT32_MAX) Abort("bad size for the big entry");
  BitWriter bits;
  // The head comes first because its last character is the one the repeats continue.
  PutCharacters(bits, BigEntryHead);
  testing::PutRepeats(bits, middleBytes / 256);
  PutCharacters(bits, BigEntryTail);
  std::vector<uint8_t> block(PackedBlockPrefixSize);
  PutLe32(block.data(), static_cast<uint32_t>(BigEntrySize(middleBytes)));
  std::vector<uint8_t> stream = bits.Take();
  block.insert(block.end(), stream.begin(), stream.end());

  Crc32 crc;
  // Pieces of 4 MiB keep the whole contents out of memory. The last one may be shorter, and only
  // its first `n` bytes enter the CRC.
  std::vector<uint8_t> piece(size_t{1} << 22);
  for (int64_t at = 0; at < BigEntrySize(middleBytes); at += static_cast<int64_t>(piece.size())) {
    const auto n =
        static_cast<size_t>(std::min<int64_t>(BigEntrySize(middleBytes) - at, static_cast<int64_t>(piece.size())));
    BigEntryContents(middleBytes, at, std::span(piece).first(n));
    crc.Update(piece.data(), n);
  }

  std::vector<uint8_t> installer = ReadWholeFile(stubPath);
  // Checked before the resize, which would silently cut a larger stub.
  if (installer.size() > static_cast<size_t>(PayloadOffset)) Abort("stub larger than the payload offset");
  installer.resize(PayloadOffset, 0);
  MemoryStream archive;
  ArchiveWriter writer(archive);
  if (!writer.WriteHeader(1) || !writer.WriteEntry(name, block, crc.Value())) Abort("cannot write the big entry");
  installer.insert(installer.end(), archive.Bytes().begin(), archive.Bytes().end());
  return installer;
}

// Stream-buffer iterators copy every byte, whitespace included. An empty file gives an empty
// vector.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Abort("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expects an absolute path: "/build/a.exe" becomes "Z:\build\a.exe".
std::string WinePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Abort("cannot write " + path);
}

std::vector<PayloadFile> ReadPayloadFolder(const std::string& folder) {
  std::vector<PayloadFile> files;
  // `folder` must not be empty, since back() needs a character.
  CollectFolder(folder.back() == '\\' ? folder : folder + "\\", "", files);
  // The search order depends on the file system; sorting fixes which entry is first and last,
  // which the forgeries rely on. The comparison is bytewise, so "B" comes before "a".
  std::sort(files.begin(), files.end(), [](const PayloadFile& a, const PayloadFile& b) { return a.name < b.name; });
  return files;
}

std::vector<uint8_t> BuildInstaller(const std::string& stubPath, const std::vector<PayloadFile>& sources,
                                    Forgery forgery) {
  const std::vector<PayloadFile> files = WithForgedFiles(sources, forgery);
  std::vector<uint8_t> installer = ReadWholeFile(stubPath);
  if (installer.size() > static_cast<size_t>(PayloadOffset)) Abort("stub larger than the payload offset");
  installer.resize(PayloadOffset, 0);
  MemoryStream archive;
  ArchiveWriter writer(archive);
  if (!writer.WriteHeader(static_cast<int32_t>(files.size()))) Abort("archive header");
  size_t lastBlockStart = 0;
  for (const PayloadFile& file : files) {
    const bool last = &file == &files.back();
    // Taken before the entry is written: everything so far, plus the record that will precede the
    // block. `installer` does not grow during the loop, so its size is still PayloadOffset.
    lastBlockStart = installer.size() + archive.Bytes().size() + EntryRecordSize;
    std::optional<uint32_t> crc;
    // The CRC is over the unpacked bytes; 0x100 flips one bit of it. An empty optional leaves the
    // entry untagged.
    if (Tagged(forgery)) crc = Crc32Of(file.bytes) ^ (last && forgery == Forgery::FlippedUnpackedCrc ? 0x100u : 0u);
    const std::vector<uint8_t> block =
        last && forgery == Forgery::Bomb ? testing::BombBlock(1, 0x7FFFFFFFu) : PackedBlockOf(file.bytes);
    const std::string name = last && forgery == Forgery::FlippedLongNameBit ? LongName(file.name) : file.name;
    if (Status written = writer.WriteEntry(name, block, crc); !written) Abort(name + ": " + written.error().message);
  }
  if (!writer.Finish()) Abort("integrity table");
  installer.insert(installer.end(), archive.Bytes().begin(), archive.Bytes().end());
  // Patching waits until the archive is appended, because lastBlockStart is an offset into the
  // joined image.
  Forge(installer, lastBlockStart, files, forgery);
  return installer;
}

}  // namespace szybki::e2e
