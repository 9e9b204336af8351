// The resources of a Windows program as the builder rewrites them: read from the image's resource
// section into a flat list, changed, and written back as a new section. The stub's linker puts the
// resource section last but for the base relocations, which then move behind it; nothing points
// into those but their data directory entry.
//
// Format notes (little-endian): the resource section is a three-level tree of directories (type,
// then name or number, then language), each a 16-byte header (the counts of named and numbered
// entries at +12 and +14) followed by 8-byte entries (an id, or a name's offset with the top bit
// set; a subdirectory's offset with the top bit set, or a data entry's offset), offsets counted
// from the section's start. A data entry is 16 bytes: the data's RVA, its size, a code page, 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/error.h"

namespace szybki {

struct PeResource {
  uint32_t type = 0;  // RT_ICON 3, RT_GROUP_ICON 14, RT_VERSION 16, ...
  uint32_t id = 0;
  uint32_t language = 0;
  std::vector<uint8_t> data;
  bool operator==(const PeResource&) const = default;
};

inline constexpr uint32_t ResourceTypeVersion = 16;

// Every resource of the image, in the tree's order. Resources named by a string instead of a
// number are not ours to rewrite: an Unsupported error.
Result<std::vector<PeResource>> ReadPeResources(std::span<const uint8_t> image);

// The image with its resource section made of `resources` (sorted as the tree wants them), the
// sections behind it moved as far as it grew or shrank, the sizes in the header updated. The
// checksum is left for the builder to fill in over the whole installer.
Result<std::vector<uint8_t>> WithPeResources(std::span<const uint8_t> image, std::vector<PeResource> resources);

}  // namespace szybki
