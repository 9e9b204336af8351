// What the payload reader's two ways of writing entries share: one entry at a time (every
// installer) and decoded ahead on a queue (szybki alone, payload_reader_ahead.cpp, which the
// installer stub never links). Internal to extract/.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extract/payload_reader.h"

namespace szybki::extraction {

struct Extraction {
  const ExtractEnvironment& env;
  std::string target;  // absolute, ends with a separator
  InputFile& executable;
};

// One open folder shared by the walk and the entries in flight below it, closed with its last
// holder. Only the reader's own thread makes, copies and drops them (a decoding thread only creates
// its entry's file in the folder the entry holds, while the entry holds it), so a plain count
// serves; and it costs the stub less than shared_ptr would.
class SharedFolder {
 public:
  SharedFolder() = default;
  SharedFolder(std::unique_ptr<Folder>&& folder) : held_(new Held{std::move(folder), 1}) {}
  SharedFolder(const SharedFolder& other) : held_(other.held_) {
    if (held_) ++held_->holders;
  }
  SharedFolder& operator=(const SharedFolder& other) {
    SharedFolder copy(other);
    std::swap(held_, copy.held_);
    return *this;
  }
  ~SharedFolder() { reset(); }
  void reset() {
    if (held_ && --held_->holders == 0) delete held_;
    held_ = nullptr;
  }
  Folder& operator*() const { return *held_->folder; }

 private:
  struct Held {
    std::unique_ptr<Folder> folder;
    size_t holders;
  };
  Held* held_ = nullptr;
};

// The folders of an entry from the target down, each opened below the one before it and never
// through a link: a folder swapped for a link after the checks above is refused, not followed, and
// nothing below the target is reached by a path resolved a second time. All of them stay open
// until the file is written, and those the next entry shares until its file is written too
// (Windows refuses to rename or remove them meanwhile).
// A fixed array rather than a vector: the installer stub counts its bytes. A name of at most 81
// bytes has at most 41 components.
// The decoding ahead shares each folder among the entries in flight below it, so that it too
// opens the target once and every folder below it once per run of entries in it.
struct FolderChain {
  static constexpr size_t MaxDepth = 41;
  SharedFolder folders[MaxDepth];
  size_t size = 0;
  Folder& Last() { return *folders[size - 1]; }
  // The folders `other` holds, held by this chain as well.
  void Share(const FolderChain& other) {
    for (size_t i = 0; i < other.size; ++i) folders[i] = other.folders[i];
    size = other.size;
  }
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
