/*
 * Reads the resources out of a 32-bit PE image and builds a copy of the image with a different
 * set. ReadHeaders and ResourceSection serve both directions: ReadPeResources then walks the
 * three-level tree with TreeReader into a flat list, and WithPeResources sorts such a list, lays
 * it out with WriteTree and splices it in place of the old section. The resource section keeps its
 * address while its size changes, so the relocation section behind it moves and the headers are
 * patched to match. WriteTree depends on the sorted order, which WithPeResources sets up before
 * calling it.
 */
#include "pack/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/bytes.h"

namespace szybki {
namespace {

constexpr size_t OptionalHeaderAt = 24, SectionHeaderSize = 40;
constexpr uint32_t HighBit = 0x80000000u;
constexpr size_t DirectoryHeaderSize = 16, DirectoryEntrySize = 8, DataEntrySize = 16;
constexpr size_t ResourceDirectory = 2, RelocationDirectory = 5;

// Addresses come in two kinds: rawPointer and rawSize describe bytes in the file, virtualAddress
// and virtualSize the place in memory once loaded. The two sizes differ by padding, so the code
// below shifts them separately.
struct Section {
  size_t header = 0;  // its header's offset in the image
  std::string name;
  uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
};

struct Headers {
  size_t optional = 0, directories = 0;
  uint32_t sectionAlignment = 0, fileAlignment = 0;
  std::vector<Section> sections;
};

Error Unsupported(const std::string& why) { return Error{ErrorKind::Unsupported, "the stub's resources: " + why}; }

// With an alignment of 0x200, 0x450 becomes 0x600 and 0x400 stays. The alignment must not be zero,
// which ReadHeaders makes sure of.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

Result<Headers> ReadHeaders(std::span<const uint8_t> image) {
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return std::unexpected(Unsupported("no PE file"));
  const size_t pe = GetLe32(image.data() + 0x3C);
  if (pe > image.size() - OptionalHeaderAt || std::memcmp(image.data() + pe, "PE\0\0", 4) != 0)
    return std::unexpected(Unsupported("no PE header"));
  Headers h;
  h.optional = pe + OptionalHeaderAt;
  const size_t count = GetLe16(image.data() + pe + 6);
  // The section table starts right after the optional header, whose length is stored in the COFF
  // header, so it is read rather than assumed.
  const size_t table = h.optional + GetLe16(image.data() + pe + 20);
  if (image.size() < h.optional + 128 || GetLe16(image.data() + h.optional) != 0x10B ||
      table + count * SectionHeaderSize > image.size())
    return std::unexpected(Unsupported("not a 32-bit program's header"));
  h.directories = h.optional + 96;
  h.sectionAlignment = GetLe32(image.data() + h.optional + 32);
  h.fileAlignment = GetLe32(image.data() + h.optional + 36);
  // AlignUp divides by both.
  if (h.sectionAlignment == 0 || h.fileAlignment == 0) return std::unexpected(Unsupported("no alignment"));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = image.data() + table + i * SectionHeaderSize;
    Section section;
    section.header = table + i * SectionHeaderSize;
    // A name that fills all eight bytes has no terminating zero, hence the bounded length.
    section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
    section.virtualSize = GetLe32(s + 8);
    section.virtualAddress = GetLe32(s + 12);
    section.rawSize = GetLe32(s + 16);
    section.rawPointer = GetLe32(s + 20);
    // Summed in 64 bits so that a huge pointer and size cannot wrap into range. The slices and
    // copies made later from these fields rely on this test.
    if (uint64_t{section.rawPointer} + section.rawSize > image.size())
      return std::unexpected(Unsupported("a section outside the file"));
    h.sections.push_back(section);
  }
  return h;
}

// The section that holds the resource directory.
Result<size_t> ResourceSection(std::span<const uint8_t> image, const Headers& h) {
  const uint32_t rva = GetLe32(image.data() + h.directories + 8 * ResourceDirectory);
  for (size_t i = 0; i < h.sections.size(); ++i) {
    // The directory must start exactly where a section does, because the whole section is replaced
    // on writing. An address of zero means there are no resources.
    if (rva != 0 && rva == h.sections[i].virtualAddress) return i;
  }
  return std::unexpected(Unsupported("no resource section"));
}

// Walks one directory of the tree; `path` holds the ids above it.
struct TreeReader {
  // Directory offsets count from the start of this span, whereas data entries hold addresses
  // relative to the loaded image; virtualAddress converts the latter.
  std::span<const uint8_t> section;
  uint32_t virtualAddress;
  std::vector<PeResource>& out;

  // Level 0 lists types, level 1 ids and level 2 languages. The path is passed by value, so what a
  // deeper level sets does not leak back to its siblings.
  Status Directory(uint32_t offset, int level, PeResource path) {
    // The level limit also ends the recursion when a damaged tree points back at itself.
    if (level > 2 || uint64_t{offset} + DirectoryHeaderSize > section.size())
      return std::unexpected(Unsupported("a directory out of bounds"));
    const size_t named = GetLe16(section.data() + offset + 12), numbered = GetLe16(section.data() + offset + 14);
    // PeResource identifies a resource by numbers, so one named by a string is refused instead of
    // being lost on rewriting.
    if (named != 0) return std::unexpected(Unsupported("a resource named by a string"));
    if (offset + DirectoryHeaderSize + numbered * DirectoryEntrySize > section.size())
      return std::unexpected(Unsupported("a directory cut short"));
    for (size_t i = 0; i < numbered; ++i) {
      const uint8_t* entry = section.data() + offset + DirectoryHeaderSize + i * DirectoryEntrySize;
      const uint32_t id = GetLe32(entry), target = GetLe32(entry + 4);
      (level == 0 ? path.type : level == 1 ? path.id : path.language) = id;
      // A set high bit marks the target as a further directory, with the offset in the other 31
      // bits; a clear one marks a data entry.
      Status walked =
          (target & HighBit) != 0 ? Directory(target & ~HighBit, level + 1, path) : Data(target, level, path);
      if (!walked) return walked;
    }
    return {};
  }

  Status Data(uint32_t offset, int level, PeResource resource) {
    // Data directly under a type or an id is refused: without a language level the path would be
    // incomplete.
    if (level != 2 || uint64_t{offset} + DataEntrySize > section.size())
      return std::unexpected(Unsupported("a data entry out of place"));
    const uint32_t rva = GetLe32(section.data() + offset), size = GetLe32(section.data() + offset + 4);
    // In a section at 0x5000, data at 0x5058 starts at offset 0x58. The lower bound comes first,
    // as the subtraction would wrap for an address before the section.
    if (rva < virtualAddress || uint64_t{rva - virtualAddress} + size > section.size())
      return std::unexpected(Unsupported("data outside the resource section"));
    const uint8_t* data = section.data() + (rva - virtualAddress);
    resource.data.assign(data, data + size);
    out.push_back(std::move(resource));
    return {};
  }
};

// The tree for sorted resources at `virtualAddress`: the directories level by level, the data
// entries, then the data, each 8-byte aligned.
std::vector<uint8_t> WriteTree(const std::vector<PeResource>& resources, uint32_t virtualAddress) {
  // Comparing with the last type alone finds the distinct ones because equal types are adjacent in
  // sorted input. The same holds for the ids below.
  std::vector<uint32_t> types;
  for (const PeResource& r : resources)
    if (types.empty() || types.back() != r.type) types.push_back(r.type);
  auto idsOf = [&](uint32_t type) {
    std::vector<uint32_t> ids;
    for (const PeResource& r : resources)
      if (r.type == type && (ids.empty() || ids.back() != r.id)) ids.push_back(r.id);
    return ids;
  };
  auto directorySize = [](size_t entries) { return DirectoryHeaderSize + entries * DirectoryEntrySize; };
  // Offsets: level 1, then every type's directory, then every (type, id)'s, then the data entries.
  size_t at = directorySize(types.size());
  // This first pass only measures. Directories hold the offsets of those beneath them, so the
  // positions must be known before anything is written.
  std::vector<size_t> typeAt, idAt;
  for (uint32_t type : types) {
    typeAt.push_back(at);
    at += directorySize(idsOf(type).size());
  }
  for (uint32_t type : types) {
    for (uint32_t id : idsOf(type)) {
      idAt.push_back(at);
      size_t languages = 0;
      for (const PeResource& r : resources) languages += r.type == type && r.id == id;
      at += directorySize(languages);
    }
  }
  const size_t entriesAt = at;
  size_t dataAt = entriesAt + resources.size() * DataEntrySize;
  // For one resource of 5 bytes the three directories take 24 bytes each, its data entry lies at
  // 72, its data at 88, and the finished tree has 93 bytes.
  std::vector<uint8_t> tree(dataAt);
  auto header = [&](size_t offset, size_t entries) {
    // Only the count of numbered entries is set; the other header fields, the count of named
    // entries among them, stay zero from the allocation.
    PutLe16(tree.data() + offset + 14, static_cast<uint16_t>(entries));
  };
  auto entry = [&](size_t offset, size_t i, uint32_t id, uint32_t target) {
    PutLe32(tree.data() + offset + DirectoryHeaderSize + i * DirectoryEntrySize, id);
    PutLe32(tree.data() + offset + DirectoryHeaderSize + i * DirectoryEntrySize + 4, target);
  };
  header(0, types.size());
  // Both counters run on across types. They match idAt and the data entries because this pass
  // visits types, ids and resources in the order of the measuring pass.
  size_t nextId = 0, nextResource = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    entry(0, t, types[t], static_cast<uint32_t>(typeAt[t]) | HighBit);
    const std::vector<uint32_t> ids = idsOf(types[t]);
    header(typeAt[t], ids.size());
    for (size_t i = 0; i < ids.size(); ++i, ++nextId) {
      entry(typeAt[t], i, ids[i], static_cast<uint32_t>(idAt[nextId]) | HighBit);
      size_t languages = 0;
      // Resources that agree in type, id and language also pass here, and each gets an entry of
      // its own.
      while (nextResource < resources.size() && resources[nextResource].type == types[t] &&
             resources[nextResource].id == ids[i]) {
        const PeResource& r = resources[nextResource];
        const size_t dataEntry = entriesAt + nextResource * DataEntrySize;
        entry(idAt[nextId], languages++, r.language, static_cast<uint32_t>(dataEntry));
        dataAt = (dataAt + 7) / 8 * 8;
        // Growing the tree may move its storage, so the code keeps offsets and calls tree.data()
        // anew for each write.
        tree.resize(dataAt);
        // The entry needs the address in the loaded image, not the offset in the tree, so the tree
        // is valid only at the virtualAddress it was built for.
        PutLe32(tree.data() + dataEntry, virtualAddress + static_cast<uint32_t>(dataAt));
        PutLe32(tree.data() + dataEntry + 4, static_cast<uint32_t>(r.data.size()));
        tree.insert(tree.end(), r.data.begin(), r.data.end());
        dataAt = tree.size();
        ++nextResource;
      }
      header(idAt[nextId], languages);
    }
  }
  return tree;
}

}  // namespace

Result<std::vector<PeResource>> ReadPeResources(std::span<const uint8_t> image) {
  Result<Headers> h = ReadHeaders(image);
  if (!h) return std::unexpected(h.error());
  Result<size_t> r = ResourceSection(image, *h);
  if (!r) return std::unexpected(r.error());
  const Section& section = h->sections[*r];
  std::vector<PeResource> resources;
  // The raw size includes padding up to the file alignment, and the virtual size can exceed what
  // the file holds; the smaller of the two covers bytes that are both used and present.
  TreeReader reader{image.subspan(section.rawPointer, std::min(section.rawSize, section.virtualSize)),
                    section.virtualAddress, resources};
  if (Status read = reader.Directory(0, 0, PeResource{}); !read) return std::unexpected(read.error());
  return resources;
}

Result<std::vector<uint8_t>> WithPeResources(std::span<const uint8_t> image, std::vector<PeResource> resources) {
  Result<Headers> h = ReadHeaders(image);
  if (!h) return std::unexpected(h.error());
  Result<size_t> r = ResourceSection(image, *h);
  if (!r) return std::unexpected(r.error());
  for (size_t i = *r + 1; i < h->sections.size(); ++i) {
    // Code and data refer to other sections by fixed addresses, so those cannot move. The
    // relocation section can, since it is found through its directory entry, which is updated
    // below.
    if (h->sections[i].name != ".reloc") return std::unexpected(Unsupported("a section after them other than .reloc"));
  }
  std::stable_sort(resources.begin(), resources.end(), [](const PeResource& a, const PeResource& b) {
    return std::tie(a.type, a.id, a.language) < std::tie(b.type, b.id, b.language);
  });
  const Section& old = h->sections[*r];
  const std::vector<uint8_t> tree = WriteTree(resources, old.virtualAddress);
  const auto size = static_cast<uint32_t>(tree.size());
  // Signed, because a smaller tree moves what follows towards the start. With a file alignment of
  // 0x200, a tree of 0x450 bytes replacing 0x400 raw bytes gives a shift of 0x200.
  const int64_t rawShift = int64_t{AlignUp(size, h->fileAlignment)} - old.rawSize;
  // Often zero while the file shift is not: at 0x5000 with an alignment of 0x1000, growing from
  // 0x3F0 to 0x450 bytes still ends at 0x6000, but 0x1200 bytes end at 0x7000.
  const int64_t virtualShift = int64_t{AlignUp(old.virtualAddress + size, h->sectionAlignment)} -
                               AlignUp(old.virtualAddress + old.virtualSize, h->sectionAlignment);
  std::vector<uint8_t> out(image.begin(), image.begin() + old.rawPointer);
  out.insert(out.end(), tree.begin(), tree.end());
  out.resize(old.rawPointer + AlignUp(size, h->fileAlignment), 0);
  // Copies everything up to the end of the image, including bytes that belong to no section.
  out.insert(out.end(), image.begin() + old.rawPointer + old.rawSize, image.end());
  // The virtual size is the exact tree size, the raw size the padded one.
  PutLe32(out.data() + old.header + 8, size);
  PutLe32(out.data() + old.header + 16, AlignUp(size, h->fileAlignment));
  // Holds when no section follows; otherwise the loop moves it to the end of the last one.
  uint32_t imageEnd = AlignUp(old.virtualAddress + size, h->sectionAlignment);
  const uint32_t relocations = GetLe32(image.data() + h->directories + 8 * RelocationDirectory);
  for (size_t i = *r + 1; i < h->sections.size(); ++i) {
    const Section& moved = h->sections[i];
    const auto va = static_cast<uint32_t>(moved.virtualAddress + virtualShift);
    PutLe32(out.data() + moved.header + 12, va);
    PutLe32(out.data() + moved.header + 20, static_cast<uint32_t>(moved.rawPointer + rawShift));
    // The comparison uses the old address, read from the untouched input image.
    if (relocations == moved.virtualAddress) PutLe32(out.data() + h->directories + 8 * RelocationDirectory, va);
    imageEnd = AlignUp(va + moved.virtualSize, h->sectionAlignment);
  }
  PutLe32(out.data() + h->directories + 8 * ResourceDirectory + 4, size);
  PutLe32(out.data() + h->optional + 56, imageEnd);  // SizeOfImage
  const uint32_t initialized = GetLe32(image.data() + h->optional + 8);
  // SizeOfInitializedData counts padded file bytes, so it changes by the file shift rather than
  // the virtual one.
  PutLe32(out.data() + h->optional + 8, static_cast<uint32_t>(initialized + rawShift));
  PutLe32(out.data() + h->optional + 64, 0);  // the checksum, filled in for the whole installer
  return out;
}

}  // namespace szybki
