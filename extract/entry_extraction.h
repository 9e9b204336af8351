// What the payload reader's two ways of writing entries share: one entry at a time (every
// installer) and decoded ahead on a queue (szybki alone, payload_reader_ahead.cpp, which the
// installer stub never links). Internal to extract/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "extract/payload_reader.h"

namespace szybki::extraction {

struct Extraction {
  const ExtractEnvironment& env;
  std::string target;  // absolute, ends with a separator
  InputFile& executable;
};

// The folders of an entry from the target down, each opened below the one before it and never
// through a link: a folder swapped for a link after the checks above is refused, not followed, and
// nothing below the target is reached by a path resolved a second time. All of them stay open
// until the file is written, and those the next entry shares until its file is written too
// (Windows refuses to rename or remove them meanwhile).
// A fixed array rather than a vector: the installer stub counts its bytes. A name of at most 81
// bytes has at most 41 components.
struct FolderChain {
  static constexpr size_t MaxDepth = 41;
  std::unique_ptr<Folder> folders[MaxDepth];
  size_t size = 0;
  Folder& Last() { return *folders[size - 1]; }
};

// Opens the folders of `entry` into `folders` and names its file (`fileName` in the last of
// them, `path` in full). With `previous`, the components of the entry before whose folders are
// still open in `folders`: those both share stay open, and `previous` becomes this entry's.
Status OpenFoldersOf(const Extraction& x, const ArchiveEntry& entry, FolderChain& folders, std::string& fileName,
                     std::string& path, std::vector<std::string>* previous = nullptr);

// The error of the `number`th entry, naming it.
std::unexpected<Error> EntryFailed(const Error& error, int number, const ArchiveEntry& entry);

// Writes every entry of a checked archive below x.target; `queue` for those that decode ahead.
using WriteEntries = Status (*)(const Extraction& x, const ArchiveIndex& index, StatusLabel& label, DecodeQueue* queue);

// ExtractPayload with its entries written by `writeEntries`.
Result<bool> ExtractPayloadWith(WriteEntries writeEntries, DecodeQueue* queue, const ExtractEnvironment& env,
                                int32_t offset, const std::string& targetFolder, const std::string& password,
                                StatusLabel& statusLabel);

}  // namespace szybki::extraction
