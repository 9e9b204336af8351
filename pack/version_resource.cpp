/*
 * Rewrites two kinds of resource in a built Windows program: its version block and its icon. For
 * the version, an identity's texts are serialised into a tree of nested blocks, whose bytes then
 * replace the data of the program's existing version resource. For the icon, an .ico file is
 * parsed, its images are sorted by preference, and the program is rebuilt with one more image at a
 * time while the result stays within the given room. Both paths read the resource list from the
 * program bytes, change that list and have a new program written from it, leaving the input
 * untouched.
 */
#include "pack/version_resource.h"

#include <algorithm>
#include <array>
#include <string>

#include "pack/pe_resources.h"
#include "platform/bytes.h"

namespace szybki {
namespace {

// UTF-8 to UTF-16; the options' texts were checked as UTF-8 on the way in, a stray byte becomes
// U+FFFD.
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    // The lead byte's top bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a character, such as a stray continuation byte.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    // A sequence cut off by the end of the text is invalid, so the loop below never reads past it:
    // three bytes starting at size - 2 fail here.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      code = code << 6 | (next & 0x3F);
    }
    // After a bad sequence only one byte is skipped, so a valid character right behind it is still
    // read.
    i += valid ? static_cast<size_t>(extra) + 1 : 1;
    if (!valid) code = 0xFFFD;
    if (code >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// Builds nested blocks in one buffer. Open returns the block's start offset, which must go back to
// Close once all its children are written; offsets are kept rather than pointers because the
// buffer reallocates as it grows.
class BlockWriter {
 public:
  // Opens a block; Close fills in its length.
  size_t Open(std::u16string_view key, uint16_t type, uint16_t valueLength) {
    // Padding goes in before a block, not after the previous one closes, so it counts in the
    // parent's length but not in the sibling's.
    Align();
    const size_t start = bytes_.size();
    Word(0);
    Word(valueLength);
    Word(type);
    for (char16_t c : key) Word(c);
    Word(0);
    Align();
    return start;
  }
  void Close(size_t start) { PutLe16(bytes_.data() + start, static_cast<uint16_t>(bytes_.size() - start)); }
  void Word(uint32_t w) { bytes_.insert(bytes_.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}); }
  void Dword(uint32_t d) {
    Word(d & 0xFFFF);
    Word(d >> 16);
  }
  // Rounds the size up to a multiple of four with zeros: 5 becomes 8, 8 stays 8.
  void Align() { bytes_.resize((bytes_.size() + 3) / 4 * 4, 0); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

  void Text(std::u16string_view key, std::u16string_view value) {
    // The value length is in UTF-16 units including the final 0, so "2.5" gives 4, not 8.
    const size_t start = Open(key, 1, static_cast<uint16_t>(value.size() + 1));
    for (char16_t c : value) Word(c);
    Word(0);
    Close(start);
  }

 private:
  std::vector<uint8_t> bytes_;
};

// The leading numbers of "2.5.1 beta": 2, 5, 1, 0.
std::array<uint16_t, 4> VersionNumbers(std::string_view version) {
  std::array<uint16_t, 4> numbers{};
  size_t at = 0;
  for (uint16_t& n : numbers) {
    uint32_t value = 0;
    size_t digits = 0;
    // Five digits at most keep the value far from 32-bit overflow; the clamp below then fits it
    // into 16 bits, so "70000.1" gives 65535, 1.
    while (at < version.size() && version[at] >= '0' && version[at] <= '9' && digits < 5) {
      value = value * 10 + static_cast<uint32_t>(version[at++] - '0');
      ++digits;
    }
    if (digits == 0) break;
    n = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
    if (at >= version.size() || version[at] != '.') break;
    ++at;
  }
  return numbers;
}

// Writes 13 double words, the 52 bytes announced when the root block is opened; the two must
// change together. Version 2.5.1 packs into 0x00020005 and 0x00010000, written twice, for the file
// and for the product.
void FixedFileInfo(BlockWriter& out, std::string_view version) {
  const std::array<uint16_t, 4> v = VersionNumbers(version);
  const uint32_t high = uint32_t{v[0]} << 16 | v[1], low = uint32_t{v[2]} << 16 | v[3];
  for (uint32_t d : {0xFEEF04BDu, 0x00010000u, high, low, high, low, 0x3Fu, 0u, 0x00040004u, 1u, 0u, 0u, 0u})
    out.Dword(d);
}

}  // namespace

std::vector<uint8_t> VersionResource(const ProgramIdentity& identity, ProgramRole role) {
  const bool uninstaller = role == ProgramRole::Uninstaller;
  const std::string description = uninstaller ? "Dezinstalator " : "Instalator ";
  BlockWriter out;
  const size_t root = out.Open(u"VS_VERSION_INFO", 0, 52);
  FixedFileInfo(out, identity.version);
  const size_t strings = out.Open(u"StringFileInfo", 1, 0);
  const size_t table = out.Open(u"041504B0", 1, 0);
  const std::string copyright = identity.copyright.empty() ? identity.publisher : identity.copyright;
  const std::pair<std::u16string_view, std::string> values[] = {
      {u"CompanyName", identity.publisher},
      {u"FileDescription", identity.title.empty() ? "" : description + identity.title},
      {u"FileVersion", identity.version},
      {u"InternalName", uninstaller ? "szybki-uninstaller" : ""},
      {u"LegalCopyright", copyright},
      {u"OriginalFilename", uninstaller ? "Odinstaluj.exe" : ""},
      {u"ProductName", identity.title},
      {u"ProductVersion", identity.version},
  };
  // Empty values get no block at all, which is why the description is left empty without a title
  // instead of showing its prefix alone.
  for (const auto& [key, value] : values) {
    if (!value.empty()) out.Text(key, Utf16(value));
  }
  // Children close before their parents, and both must close before VarFileInfo opens, or that
  // block would be counted inside StringFileInfo.
  out.Close(table);
  out.Close(strings);
  const size_t variables = out.Open(u"VarFileInfo", 1, 0);
  const size_t translation = out.Open(u"Translation", 0, 4);
  // 1200 is 0x04B0, so these two words spell the string table's key, 041504B0; change them
  // together.
  out.Word(0x0415);
  out.Word(1200);
  out.Close(translation);
  out.Close(variables);
  out.Close(root);
  return out.Take();
}

Result<std::vector<uint8_t>> WithProgramIdentity(std::span<const uint8_t> program, const ProgramIdentity& identity,
                                                 ProgramRole role) {
  Result<std::vector<PeResource>> resources = ReadPeResources(program);
  if (!resources) return std::unexpected(resources.error());
  bool replaced = false;
  for (PeResource& resource : *resources) {
    // Only the data of a version resource is exchanged. If there are several, each gets the same
    // new block; if there is none, the call fails rather than adding one.
    if (resource.type != ResourceTypeVersion) continue;
    resource.data = VersionResource(identity, role);
    replaced = true;
  }
  if (!replaced) return Fail(ErrorKind::Unsupported, "the program has no version resource to name it in");
  return WithPeResources(program, std::move(*resources));
}

namespace {

constexpr uint32_t ResourceTypeIcon = 3, ResourceTypeGroupIcon = 14;
constexpr size_t IconDirSize = 6, IconEntrySize = 16;

// The first 12 bytes of an entry are the same in an .ico file and in a group resource. Only the
// tail differs: a 4-byte file offset there, a 2-byte resource id here.
struct IconImage {
  std::array<uint8_t, 12> entry;  // width, height, colours, 0, planes, bits per pixel, size
  std::vector<uint8_t> data;
  // The width is a single byte, so 256 is stored as 0.
  int Pixels() const { return entry[0] == 0 ? 256 : entry[0]; }
  int Bits() const { return GetLe16(entry.data() + 6); }
};

Result<std::vector<IconImage>> ReadIcon(std::span<const uint8_t> icon, const std::string& what) {
  const Error notIcon{ErrorKind::Unsupported, what + ": not an icon file (.ico)"};
  if (icon.size() < IconDirSize || GetLe16(icon.data()) != 0 || GetLe16(icon.data() + 2) != 1)
    return std::unexpected(notIcon);
  const size_t count = GetLe16(icon.data() + 4);
  if (count == 0 || IconDirSize + count * IconEntrySize > icon.size()) return std::unexpected(notIcon);
  std::vector<IconImage> images;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = icon.data() + IconDirSize + i * IconEntrySize;
    const uint32_t size = GetLe32(e + 8), offset = GetLe32(e + 12);
    // The sum is taken in 64 bits, since offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and
    // pass. One bad image refuses the whole icon.
    if (size == 0 || uint64_t{offset} + size > icon.size())
      return Fail(ErrorKind::Unsupported, what + ": image " + std::to_string(i + 1) + " lies outside the file");
    IconImage image;
    std::copy(e, e + 12, image.entry.begin());
    image.data.assign(icon.begin() + offset, icon.begin() + offset + size);
    images.push_back(std::move(image));
  }
  return images;
}

// The order images are taken in: the small sizes Explorer and the title bar use, most colours first.
int Preference(const IconImage& image) {
  // Lower comes first. The factors keep each criterion from outweighing the one before: 16 pixels
  // at 32 bits scores 1632, 48 at 8 bits 4856, 64 at 32 bits 106432, 256 at 32 bits 225632.
  const int pixels = image.Pixels();
  const int group = pixels == 16 || pixels == 32 || pixels == 48 ? 0 : pixels < 256 ? 1 : 2;
  return group * 100000 + pixels * 100 + (64 - std::min(image.Bits(), 64));
}

// Takes the list by value, so the caller's copy stays intact for the next attempt. All old icons
// and groups go first, which frees the ids from 1 up for the new images.
std::vector<PeResource> WithIcons(std::vector<PeResource> resources, const std::vector<IconImage>& images,
                                  uint32_t language) {
  std::erase_if(resources,
                [](const PeResource& r) { return r.type == ResourceTypeIcon || r.type == ResourceTypeGroupIcon; });
  std::vector<uint8_t> group(IconDirSize);
  PutLe16(group.data() + 2, 1);
  PutLe16(group.data() + 4, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const auto id = static_cast<uint16_t>(i + 1);
    resources.push_back({ResourceTypeIcon, id, language, images[i].data});
    group.insert(group.end(), images[i].entry.begin(), images[i].entry.end());
    // The id closes the 14-byte group entry and must equal that of the icon resource pushed above,
    // as it is the link between them.
    group.push_back(static_cast<uint8_t>(id));
    group.push_back(static_cast<uint8_t>(id >> 8));
  }
  resources.push_back({ResourceTypeGroupIcon, 1, language, std::move(group)});
  return resources;
}

}  // namespace

Result<std::vector<uint8_t>> WithProgramIcon(std::span<const uint8_t> program, std::span<const uint8_t> icon,
                                             size_t room, const std::string& what) {
  Result<std::vector<IconImage>> images = ReadIcon(icon, what);
  if (!images) return std::unexpected(images.error());
  // Stable, so images of equal preference keep the file's order.
  std::stable_sort(images->begin(), images->end(),
                   [](const IconImage& a, const IconImage& b) { return Preference(a) < Preference(b); });
  Result<std::vector<PeResource>> resources = ReadPeResources(program);
  if (!resources) return std::unexpected(resources.error());
  // The new icons take over the language of the last icon group found, or 0 if the program has
  // none.
  uint32_t language = 0;
  for (const PeResource& r : *resources)
    if (r.type == ResourceTypeGroupIcon) language = r.language;
  // As many images as fit, in their order of preference.
  std::vector<IconImage> chosen;
  std::vector<uint8_t> best;
  for (const IconImage& image : *images) {
    chosen.push_back(image);
    Result<std::vector<uint8_t>> with = WithPeResources(program, WithIcons(*resources, chosen, language));
    if (!with) return with;
    // An image that makes the program too large is dropped, but the search goes on, as a later one
    // may have less data and still fit.
    if (with->size() > room) {
      chosen.pop_back();
      continue;
    }
    best = std::move(*with);
  }
  if (best.empty())
    return Fail(ErrorKind::Unsupported, what + ": not even its smallest image fits in the " + std::to_string(room) +
                                            " bytes the installer leaves for it");
  return best;
}

}  // namespace szybki
