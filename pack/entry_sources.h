// What an installer is built from: one EntrySource per entry, which knows the entry's name and
// makes its PackedBlock and the CRC-32 of its contents. A folder's files are encoded with our
// encoder; an LHA archive's -lh5- members are carried verbatim (decoded once to check them
// against their CRC-16 and to learn their CRC-32) and its stored (-lh0-) members encoded. Planning checks every
// name before any block is made, so a refused name fails the build before it writes anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/lha_reader.h"
#include "pack/lzh_encoder.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"

namespace szybki {

class EntrySource {
 public:
  virtual ~EntrySource() = default;
  virtual const std::string& Name() const = 0;  // in the installer's code page
  virtual int64_t UnpackedBytes() const = 0;    // as planned, for progress
  // Makes the whole PackedBlock (UnpackedSize prefix and -lh5- stream) in `block`, which starts
  // empty, and returns the CRC-32 of the contents it holds, for the entry's integrity tag.
  // `progress` gets the entry's input bytes consumed so far.
  virtual Result<uint32_t> MakeBlock(MemoryStream& block, const std::function<void(int64_t)>& progress) = 0;
};

using EntryPlan = std::vector<std::unique_ptr<EntrySource>>;

// Every file below `folder` (dir_walk.h's order), named in `codePage`. Every file is checked
// before any is read: a name the installer cannot carry, a file over the 2 GiB an entry holds, a
// link or device the walk refuses. The error then has one line for each, naming it. The empty
// folders dropped go to `emptyFolders` when given.
Result<EntryPlan> PlanFolder(const std::filesystem::path& folder, int codePage, EncodeLevel level,
                             std::vector<std::string>* emptyFolders = nullptr);

// Every file member of an LHA archive already read with ReadLhaArchive; folder members are
// skipped (folders come with their files), members of other methods refused, each refusal on a
// line of the error. `archive` must outlive the plan.
Result<EntryPlan> PlanLhaArchive(InputFile& archive, const std::string& archiveName,
                                 const std::vector<LhaMember>& members, EncodeLevel level);

}  // namespace szybki
