// The uninstall list's encoder and its bounded, checked decoder.
#include "format/uninstall_list.h"

#include <algorithm>

#include "format/crc32.h"

namespace szybki {
namespace {

// Writing never stops at a fault: Text cuts an overlong string to MaxListText and sets tooLong, so
// EncodeUninstallList can emit every field unchecked and test the flag once before it returns
// anything.
class ListWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  // Writes only the low 16 bits, low byte first; U32 relies on that order, sending its low half
  // before its high half.
  void U16(uint32_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& text) {
    if (text.size() > MaxListText) tooLong = true;
    U16(static_cast<uint32_t>(std::min<size_t>(text.size(), MaxListText)));
    bytes.insert(bytes.end(), text.begin(),
                 text.begin() + static_cast<ptrdiff_t>(std::min<size_t>(text.size(), MaxListText)));
  }
  std::vector<uint8_t> bytes;
  bool tooLong = false;
};

// Reads fields from the body, never past its end; once a read fails every later one fails too.
class ListReader {
 public:
  explicit ListReader(std::span<const uint8_t> body) : body_(body) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == body_.size(); }
  // Take moves at_ past the field before the byte is read, so the field lies just behind the
  // cursor. A failed read yields 0, which callers may take for a real value until they ask Ok().
  uint32_t U8() { return Take(1) ? body_[at_ - 1] : 0; }
  uint32_t U16() { return Take(2) ? body_[at_ - 2] | body_[at_ - 1] << 8 : 0; }
  uint32_t U32() {
    // The low half needs a statement of its own: C++ does not fix which operand of | is evaluated
    // first, and each U16 call moves the cursor.
    const uint32_t low = U16();
    return low | U16() << 16;
  }
  std::string Text() {
    const uint32_t n = U16();
    if (n > MaxListText || !Take(n)) {
      // Needed for a length above MaxListText, where Take is never called and so cannot record the
      // failure.
      ok_ = false;
      return {};
    }
    return std::string(reinterpret_cast<const char*>(body_.data() + at_ - n), n);
  }
  // A count of items of at least `itemBytes` each: never more than what is left could hold, so a
  // forged count allocates nothing.
  uint32_t Count(size_t itemBytes) {
    const uint32_t n = U32();
    // Dividing what is left avoids a product that could overflow. With 40 bytes left and 11 per
    // item at least 3 fit, so a count of 4 fails the reader and comes back as 0.
    if (n > (body_.size() - at_) / itemBytes) ok_ = false;
    return ok_ ? n : 0;
  }

 private:
  bool Take(size_t n) {
    // at_ never passes the body's size, so the subtraction cannot wrap, whereas at_ + n might. A
    // failed call leaves the cursor where it was.
    if (!ok_ || body_.size() - at_ < n) return ok_ = false;
    at_ += n;
    return true;
  }
  std::span<const uint8_t> body_;
  size_t at_ = 0;
  bool ok_ = true;
};

uint32_t GetLe32(const uint8_t* p) {
  // Each byte is widened before its shift, because p[3] << 24 as a plain int could run into the
  // sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// One message for every fault: the user can do nothing but reinstall either way.
[[gnu::noinline]] std::unexpected<Error> Damaged() { return Fail(ErrorKind::Damaged, "the uninstall list is damaged"); }

// Either magic: the two differ only in the byte that says how strings are stored.
bool IsListMagic(const uint8_t* bytes) {
  return std::equal(UninstallListMagic.begin(), UninstallListMagic.end(), bytes) ||
         std::equal(UninstallListAnsiMagic.begin(), UninstallListAnsiMagic.end(), bytes);
}

// The reads must keep the exact order in which EncodeUninstallList writes. Failed reads give zeros
// and empty strings, so most fields go unchecked until the final Ok(). On false, `list` may
// already be partly filled.
bool DecodeBody(ListReader& in, UninstallList& list) {
  const uint32_t root = in.U8();
  if (root > 1) return false;
  list.root = static_cast<UninstallRoot>(root);
  list.registryKey = in.Text();
  list.title = in.Text();
  list.folder = in.Text();
  list.createdAbove = static_cast<uint8_t>(in.U8());
  // The smallest file record is 11 bytes: an empty name's 2-byte length, the size, the flag and
  // the CRC-32. The folder and link counts below are bounded the same way, by 2 and 10 bytes.
  for (uint32_t n = in.Count(2 + 4 + 1 + 4); n > 0 && in.Ok(); --n) {
    InstalledFile file;
    file.name = in.Text();
    file.size = in.U32();
    const uint32_t known = in.U8();
    file.crcKnown = known == 1;
    file.crc = in.U32();
    // An unknown CRC-32 is written as 0; anything else there is no list a builder wrote.
    if (known > 1 || (known == 0 && file.crc != 0)) return false;
    list.files.push_back(std::move(file));
  }
  for (uint32_t n = in.Count(2); n > 0 && in.Ok(); --n) list.folders.push_back(in.Text());
  for (uint32_t n = in.Count(2 + 4 + 4); n > 0 && in.Ok(); --n) {
    InstalledLink link;
    link.path = in.Text();
    link.size = in.U32();
    link.crc = in.U32();
    list.links.push_back(std::move(link));
  }
  // AtEnd() refuses a body whose fields all read well but leave bytes over.
  return in.Ok() && in.AtEnd();
}

}  // namespace

Result<std::vector<uint8_t>> EncodeUninstallList(const UninstallList& list) {
  ListWriter out;
  out.bytes.assign(UninstallListMagic.begin(), UninstallListMagic.end());
  out.U32(0);  // the body's size, filled in below
  out.U8(static_cast<uint8_t>(list.root));
  out.Text(list.registryKey);
  out.Text(list.title);
  out.Text(list.folder);
  out.U8(list.createdAbove);
  out.U32(static_cast<uint32_t>(list.files.size()));
  for (const InstalledFile& file : list.files) {
    out.Text(file.name);
    out.U32(file.size);
    out.U8(file.crcKnown ? 1 : 0);
    out.U32(file.crcKnown ? file.crc : 0);
  }
  out.U32(static_cast<uint32_t>(list.folders.size()));
  for (const std::string& folder : list.folders) out.Text(folder);
  out.U32(static_cast<uint32_t>(list.links.size()));
  for (const InstalledLink& link : list.links) {
    out.Text(link.path);
    out.U32(link.size);
    out.U32(link.crc);
  }
  // The header is already in the buffer, so what follows its 12 bytes is the body; the CRC is not
  // appended yet and must not be counted.
  const size_t body = out.bytes.size() - UninstallListHeaderSize;
  if (out.tooLong || body > MaxListBody)
    return Fail(ErrorKind::Unsupported, "too long a path or too many files to list");
  // The size has to be in place before the CRC is taken, since the CRC covers the header too.
  PutLe32(out.bytes, UninstallListMagic.size(), static_cast<uint32_t>(body));
  const uint32_t crc = Crc32Of(out.bytes);
  out.U32(crc);
  return std::move(out.bytes);
}

Status DecodeUninstallList(std::span<const uint8_t> bytes, UninstallList& list) {
  // The shortest input let through is 16 bytes, an empty body between header and CRC. Testing the
  // length first also guarantees the 8 bytes IsListMagic reads.
  if (bytes.size() < UninstallListHeaderSize + 4 || !IsListMagic(bytes.data())) return Damaged();
  list.ansiTexts = bytes[6] == UninstallListAnsiMagic[6];
  const uint32_t body = GetLe32(bytes.data() + UninstallListMagic.size());
  // The check above keeps this subtraction from wrapping. A body of 100 needs 116 bytes; with 119
  // it passes and the last 3 are ignored.
  if (body > MaxListBody || bytes.size() - UninstallListHeaderSize - 4 < body) return Damaged();
  const size_t end = UninstallListHeaderSize + body;
  if (Crc32Of(bytes.first(end)) != GetLe32(bytes.data() + end)) return Damaged();
  // The reader sees the body alone, so no field can run on into the CRC or the bytes after it.
  ListReader in(bytes.subspan(UninstallListHeaderSize, body));
  if (!DecodeBody(in, list)) return Damaged();
  return {};
}

// The magic first, so an installer's payload is never read; then at most the bounded list.
Result<bool> ReadUninstallList(InputFile& file, int64_t offset, UninstallList& list) {
  uint8_t magic[UninstallListMagic.size()];
  if (Status seek = file.Seek(offset); !seek) return std::unexpected(seek.error());
  Result<int32_t> got = file.Read(magic, sizeof magic);
  if (!got) return std::unexpected(got.error());
  // Too few bytes for a magic means there is no list here, which is an answer and not an error.
  if (*got != static_cast<int32_t>(sizeof magic) || !IsListMagic(magic)) return false;
  const int64_t size = std::min<int64_t>(file.Size() - offset, UninstallListHeaderSize + int64_t{MaxListBody} + 4);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::copy(magic, magic + sizeof magic, bytes.begin());
  // Continues right after the magic, which was read already and copied to the front of the buffer.
  got = file.Read(bytes.data() + sizeof magic, static_cast<int32_t>(size - static_cast<int64_t>(sizeof magic)));
  if (!got) return std::unexpected(got.error());
  if (Status decoded = DecodeUninstallList(bytes, list); !decoded) return std::unexpected(decoded.error());
  return true;
}

}  // namespace szybki
