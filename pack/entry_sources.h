// What an installer is built from: one EntrySource per entry, which knows the entry's name and
// makes the -lh5- stream of its PackedBlock and the CRC-32 of its contents. A folder's files are encoded with our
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

#include "lzh/lzh_encoder.h"
#include "pack/exclude_patterns.h"
#include "pack/lha/lha_reader.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"

namespace szybki {

// What making a stream learnt of the contents: the byte count the encoder took (the block's
// UnpackedSize) and their CRC-32, for the entry's integrity check, and where the stream's
// independent segments start, for its segment map (none for a stream carried as it was).
struct MadeStream {
  int64_t unpackedBytes = 0;
  uint32_t unpackedCrc = 0;
  std::vector<SegmentStart> segments;
};

class EntrySource {
 public:
  virtual ~EntrySource() = default;
  virtual const std::string& Name() const = 0;  // in the installer's code page
  virtual int64_t UnpackedBytes() const = 0;    // as planned, for progress
  // Writes the PackedBlock's -lh5- stream (what follows the UnpackedSize prefix) to `stream` as
  // it is made, so a large file is never held whole in memory. `progress` gets the entry's input
  // bytes consumed so far. The encoder parses on up to `threads` threads (0: as many as the
  // machine has); the bytes are the same for every count.
  virtual Result<MadeStream> WriteStream(OutputStream& stream, const std::function<void(int64_t)>& progress,
                                         int threads) = 0;
  // Whether WriteStream may run on another thread beside other entries' (it shares no open file).
  virtual bool Independent() const { return false; }
};

using EntryPlan = std::vector<std::unique_ptr<EntrySource>>;

// What planning a folder dropped, for the packager to be told.
struct FolderPlanNotes {
  std::vector<std::string> emptyFolders;  // the installer has no folder entries
  int excludedFiles = 0;                  // left out by the exclude patterns
};

// Every file below `folder` (dir_walk.h's order) that `exclude` does not leave out, named in
// `codePage`. Every file is checked before any is read: a name the installer cannot carry, a file
// over the 2 GiB an entry holds, a link or device the walk refuses. The error then has one line for
// each, naming it. What was dropped goes to `notes` when given.
Result<EntryPlan> PlanFolder(const std::filesystem::path& folder, int codePage, EncodeLevel level,
                             FolderPlanNotes* notes = nullptr, const ExcludePatterns& exclude = {});

// Every file member of an LHA archive already read with ReadLhaArchive; folder members are
// skipped (folders come with their files), members of other methods refused, each refusal on a
// line of the error. `archive` must outlive the plan.
Result<EntryPlan> PlanLhaArchive(InputFile& archive, const std::string& archiveName,
                                 const std::vector<LhaMember>& members, EncodeLevel level);

}  // namespace szybki
