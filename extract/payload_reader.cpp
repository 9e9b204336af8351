// The payload reader: checks the whole archive first (format/archive_index.h), then unpacks
// every entry below the target folder, one output file at a time, each decoded straight from the
// installer through the decoder's fixed buffer.
#include "extract/payload_reader.h"

#include <string_view>
#include <vector>

#include <algorithm>
#include <memory>
#include <utility>

#include "format/archive_index.h"
#include "format/crc32.h"
#include "format/entry_name.h"
#include "lzh/lzh_decoder.h"
#include "platform/atomic_file.h"
#include "platform/decimal.h"
#include "platform/path.h"

namespace szybki {
namespace {

// Holds the untyped-file open mode at ReadOnly for one extraction and gives the caller's value
// back on every way out.
class ReadOnlyFileMode {
 public:
  ReadOnlyFileMode() : saved_(CurrentFileOpenMode()) { CurrentFileOpenMode() = FileOpenMode::ReadOnly; }
  ~ReadOnlyFileMode() { CurrentFileOpenMode() = saved_; }
  ReadOnlyFileMode(const ReadOnlyFileMode&) = delete;
  ReadOnlyFileMode& operator=(const ReadOnlyFileMode&) = delete;

 private:
  FileOpenMode saved_;
};

// Length of the absolute root a folder path starts with: "C:\", "\\server\share\" on Windows,
// "/" on POSIX; 0 for a path without one.
size_t FolderRootLength(std::string_view folder) {
#ifdef _WIN32
  if (folder.size() >= 3 && folder[1] == ':' && IsPathSeparator(folder[2])) return 3;
  const std::optional<UncRoot> unc = ParseUncRoot(folder);
  // Both names must be there, and the separator after the share.
  if (!unc || unc->serverEnd == 2 || unc->serverEnd == folder.size() || unc->shareEnd == unc->serverEnd + 1 ||
      unc->shareEnd == folder.size()) {
    return 0;
  }
  return unc->shareEnd + 1;
#else
  return !folder.empty() && folder[0] == '/' ? 1 : 0;
#endif
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || !IsPathSeparator(folder.back())) folder += NativeSeparator;
  return folder;
}

// The folders below a root, empty components (doubled separators) skipped.
std::vector<std::string> FolderComponents(std::string_view rest) {
  std::vector<std::string> components;
  std::string part;
  for (char c : rest) {
    if (!IsPathSeparator(c)) {
      part += c;
    } else if (!part.empty()) {
      components.push_back(std::move(part));
      part.clear();
    }
  }
  if (!part.empty()) components.push_back(std::move(part));
  return components;
}

// Nothing below the target may be a link: a folder or file replaced by one would carry the
// write elsewhere.
// The first `checked` components are known to be no links already.
Status CheckNoLinksBelow(FileSystem& fs, const std::string& target, const std::vector<std::string>& components,
                         size_t checked = 0) {
  std::string path = target;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    path += component;
    if (i >= checked && fs.IsLink(path)) {
      return std::unexpected(FileError(ErrorKind::Unsafe, path + ": is a symbolic link, nothing is written through it",
                                       path, FileAction::Write, ErrorReason::IsLink));
    }
    path += NativeSeparator;
  }
  return {};
}

std::string JoinNative(const std::vector<std::string>& components) {
  std::string joined;
  for (const std::string& component : components) {
    if (!joined.empty()) joined += NativeSeparator;
    joined += component;
  }
  return joined;
}

// The components of the entry's file below the target, in the names the file system takes.
std::vector<std::string> LocalComponents(const ExtractEnvironment& env, const ArchiveEntry& entry) {
  return SplitEntryName(env.names ? env.names->LocalName(entry.name) : entry.name);
}

// Links are looked for ahead of the first write too, so that a link anywhere stops the whole run.
// The folders an entry shares with the one before it were looked at for that one: each file system
// query costs (under Wine most of all), and entries come sorted, folder by folder.
Status CheckNoLinksForAny(const ExtractEnvironment& env, const std::string& target, const ArchiveIndex& index) {
  std::vector<std::string> previous;
  for (const ArchiveEntry& entry : index.entries) {
    std::vector<std::string> components = LocalComponents(env, entry);
    size_t shared = 0;
    while (shared + 1 < components.size() && shared + 1 < previous.size() && components[shared] == previous[shared]) {
      ++shared;
    }
    if (Status links = CheckNoLinksBelow(env.fs, target, components, shared); !links) return links;
    previous = std::move(components);
  }
  return {};
}

// The header, every record and every path below the target, before anything is written. nullopt
// when the header is not recognised.
Result<std::optional<ArchiveIndex>> CheckWholeArchive(const ExtractEnvironment& env, InputFile& file, int32_t offset,
                                                      const std::string& password, const std::string& target) {
  Result<std::optional<ArchiveIndex>> index = ReadArchiveIndex(file, offset, password);
  if (!index || !*index) return index;
  if (Status links = CheckNoLinksForAny(env, target, **index); !links) return std::unexpected(links.error());
  return index;
}

struct Extraction {
  const ExtractEnvironment& env;
  std::string target;  // absolute, ends with a separator
  InputFile& executable;
};

// One open folder shared by the walk and the entries in flight below it, closed with its last
// holder. Only the reader's own thread makes, copies and drops them (the decoding threads see the
// entry's file, not its folders), so a plain count serves; and it costs the stub less than
// shared_ptr would.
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

// The first `keep` folders of `chain` (the target and the entry's first folders) are those of
// the entry before, which this one shares and which stay open; the rest are closed, deepest first,
// and this entry's own are opened below them.
Status OpenEntryFolders(FileSystem& fs, const std::string& target, const std::vector<std::string>& components,
                        FolderChain& chain, size_t keep = 0) {
  // The name rule (format/entry_name.h) refuses empty names and components: 1 to MaxDepth of them.
  if (components.empty() || components.size() > FolderChain::MaxDepth)
    return Fail(ErrorKind::Unsafe, "is not a file name");
  while (chain.size > keep) chain.folders[--chain.size].reset();
  if (chain.size == 0) {
    Result<std::unique_ptr<Folder>> folder = fs.OpenFolder(target);
    if (!folder) return std::unexpected(folder.error());
    chain.folders[chain.size++] = std::move(*folder);
  }
  while (chain.size < components.size()) {
    Result<std::unique_ptr<Folder>> folder = chain.Last().OpenFolderBelow(components[chain.size - 1]);
    if (!folder) return std::unexpected(folder.error());
    chain.folders[chain.size++] = std::move(*folder);
  }
  return {};
}

// How many folders of the open chain of the entry before (`previous`, its components) this entry
// shares: the target, if open, and the folders both entries' names begin with.
size_t SharedFolders(const FolderChain& chain, const std::vector<std::string>& previous,
                     const std::vector<std::string>& components) {
  size_t keep = std::min<size_t>(chain.size, 1);
  while (keep > 0 && keep < chain.size && keep < components.size() && previous[keep - 1] == components[keep - 1]) {
    ++keep;
  }
  return keep;
}

// A link at the file's own name was refused by the checks; one put there since is replaced by the
// rename, never written through.
Status WriteEntryFile(FileSystem& fs, Folder& folder, const std::string& name, const ArchiveEntry& entry,
                      InputFile& installer) {
  return WriteFileAtomicallyIn(fs, folder, name, [&](OutputStream& out) { return DecodeEntry(entry, installer, out); });
}

// An entry's folders from the target down, its file's name in the last of them. The target itself is made the way
// the installer always made it (ForceDirectoryPath); what lies below it is made through its folders.
// With `previous` (the components of the entry before, whose folders are still open in `folders`),
// the folders both share are kept open: held open, they cannot have been removed or swapped for a
// link since, so they need no second look, nor does the target.
Status OpenFoldersOf(const Extraction& x, const ArchiveEntry& entry, FolderChain& folders, std::string& fileName,
                     std::string& path, std::vector<std::string>* previous = nullptr) {
  std::vector<std::string> components = LocalComponents(x.env, entry);
  const size_t keep = previous ? SharedFolders(folders, *previous, components) : 0;
  if (Status links = CheckNoLinksBelow(x.env.fs, x.target, components, keep > 0 ? keep - 1 : 0); !links) return links;
  path = x.target + JoinNative(components);
  if (keep == 0 && !x.env.fs.FolderExists(x.target)) ForceDirectoryPath(x.env.fs, x.env.executablePath, x.target);
  Status opened = OpenEntryFolders(x.env.fs, x.target, components, folders, keep);
  if (!opened && opened.error().kind == ErrorKind::Io) opened.error().path = path;  // the file the user knows
  if (!opened) return opened;
  if (previous) *previous = components;
  fileName = std::move(components.back());
  return {};
}

// The folders of the entry last written, kept open for the next one.
struct OpenFolders {
  FolderChain chain;
  std::vector<std::string> components;
};

// One entry: its folders, then its file, decoded straight from the installer.
Status ExtractEntry(const Extraction& x, const ArchiveEntry& entry, StatusLabel& label, OpenFolders& open) {
  std::string name, path;
  if (Status opened = OpenFoldersOf(x, entry, open.chain, name, path, &open.components); !opened) return opened;
  if (Status written = WriteEntryFile(x.env.fs, open.chain.Last(), name, entry, x.executable); !written) return written;
  label.ShowWritten(path);
  return {};
}

std::unexpected<Error> EntryFailed(const Error& error, int number, const ArchiveEntry& entry) {
  return std::unexpected(WithContext(error, "entry " + Decimal(number) + " \"" + entry.name + "\""));
}

Status ExtractEntries(const Extraction& x, const ArchiveIndex& index, StatusLabel& label) {
  OpenFolders open;
  int number = 0;
  for (const ArchiveEntry& entry : index.entries) {
    ++number;
    label.ShowUnpacking(number, index.fileCount);
    x.env.pump.ProcessMessages();
    if (Status done = ExtractEntry(x, entry, label, open); !done) return EntryFailed(done.error(), number, entry);
  }
  return {};
}

// An entry whose folders and temporary file are open, decoding on the queue.
struct PendingEntry final : DecodeJob {
  const ArchiveEntry* entry = nullptr;
  int number = 0;
  FolderChain folders;  // held until the file is in place
  std::string path;     // the file's own, once in place
  TemporaryFile temporary;
  Status decoded;
  void Run(InputFile& installer) override { decoded = DecodeEntry(*entry, installer, *temporary.file); }
};

// Entries decode ahead on the queue, at most its depth of them at once; each is finished (its
// file closed and renamed into place) in archive order, only after every earlier one was. After
// a failure the later entries' temporary files are removed unrenamed. Opening an entry's folders
// before the earlier files are in place is sound because the pre-scan refused any file that
// would stand where a later entry needs a folder.
// The folders are walked once, entry after entry, as one at a time does (`walk`): the target is
// opened by its path once, and each entry in flight holds its share of the walk's folders, so no
// entry's file is reached by a path resolved again while another process swaps a folder.
int64_t EntryBytes(const ArchiveEntry& entry) { return std::max<int64_t>(entry.unpackedSize, 0); }

Status ExtractEntriesAhead(const Extraction& x, const ArchiveIndex& index, StatusLabel& label, DecodeQueue& queue) {
  const size_t depth = std::max<size_t>(queue.Depth(), 1);
  std::vector<std::unique_ptr<PendingEntry>> window(depth);
  size_t first = 0;
  size_t pending = 0;
  Status ok;  // once an entry fails: the first failure, in archive order
  auto showUnpacking = [&](int number) {
    label.ShowUnpacking(number, index.fileCount);
    x.env.pump.ProcessMessages();
  };
  auto finishOldest = [&] {
    PendingEntry& p = *window[first];
    if (ok) showUnpacking(p.number);
    queue.Wait(p);
    if (ok) {
      if (Status done = FinishTemporary(p.folders.Last(), p.temporary, std::move(p.decoded)); !done) {
        ok = EntryFailed(done.error(), p.number, *p.entry);
      } else {
        label.ShowWritten(p.path);
      }
    } else {
      (void)FinishTemporary(p.folders.Last(), p.temporary, Fail(ErrorKind::Damaged, "an earlier entry failed"));
    }
    window[first].reset();
    first = (first + 1) % depth;
    --pending;
  };
  auto drain = [&] {
    while (pending > 0) finishOldest();
  };
  FolderChain walk;
  std::vector<std::string> walked;  // the components of the entry whose folders `walk` holds
  int number = 0;
  for (const ArchiveEntry& entry : index.entries) {
    ++number;
    while (pending == depth || (pending > 0 && queue.Full(EntryBytes(entry)))) finishOldest();
    if (!ok) break;
    auto p = std::make_unique<PendingEntry>();
    p->entry = &entry;
    p->number = number;
    p->bytes = EntryBytes(entry);
    std::string name;
    Status opened = OpenFoldersOf(x, entry, walk, name, p->path, &walked);
    if (opened) p->folders.Share(walk);
    if (opened) {
      Result<TemporaryFile> temporary = CreateTemporaryIn(x.env.fs, p->folders.Last(), name);
      if (temporary) p->temporary = std::move(*temporary);
      if (!temporary) opened = std::unexpected(temporary.error());
    }
    if (!opened) {
      drain();  // an earlier entry's failure comes first
      if (ok) {
        showUnpacking(number);
        ok = EntryFailed(opened.error(), number, entry);
      }
      break;
    }
    queue.Submit(*p);
    window[(first + pending) % depth] = std::move(p);
    ++pending;
  }
  drain();
  return ok;
}

// A damaged or unsafe archive shows the failure text like an unrecognised one; a disk that
// cannot be read leaves the label as it was.
std::unexpected<Error> RefuseArchive(const Error& error, const std::string& executable, StatusLabel& label) {
  if (error.kind != ErrorKind::Io) label.ShowRefused();
  return std::unexpected(WithContext(error, executable));
}

// ExtractPayload with the decoding ahead (MayDecodeAhead) or without it: the installer calls the
// one without, so that the decoding ahead, which it never uses, is not linked into it.
template <bool MayDecodeAhead>
Result<bool> ExtractPayloadWith(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                                const std::string& password, StatusLabel& statusLabel) {
  ReadOnlyFileMode mode;
  const std::string target = WithTrailingSeparator(targetFolder.empty() ? FolderOf(env.executablePath) : targetFolder);
  if (FolderRootLength(target) == 0) {
    return std::unexpected(FileError(ErrorKind::Usage, "target folder \"" + target + "\" is not an absolute path",
                                     target, FileAction::Write, ErrorReason::NotAbsolute));
  }
  Result<std::unique_ptr<InputFile>> file = env.fs.OpenRead(env.executablePath);
  if (!file) return std::unexpected(file.error());
  Result<std::optional<ArchiveIndex>> index = CheckWholeArchive(env, **file, offset, password, target);
  if (!index) return RefuseArchive(index.error(), env.executablePath, statusLabel);
  if (!*index) {
    statusLabel.ShowRefused();
    return false;
  }
  if (env.checked) {
    if (Status ready = env.checked->ArchiveChecked(**index, target); !ready) return std::unexpected(ready.error());
  }
  const Extraction x{env, target, **file};
  Status done;
  if constexpr (MayDecodeAhead) {
    done = env.decodeQueue ? ExtractEntriesAhead(x, **index, statusLabel, *env.decodeQueue)
                           : ExtractEntries(x, **index, statusLabel);
  } else {
    done = ExtractEntries(x, **index, statusLabel);
  }
  if (!done) {
    return std::unexpected(WithContext(done.error(), env.executablePath));
  }
  statusLabel.ShowUnpacked();
  return true;
}

}  // namespace

Result<bool> ExtractPayload(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                            const std::string& password, StatusLabel& statusLabel) {
  return ExtractPayloadWith<true>(env, offset, targetFolder, password, statusLabel);
}

Result<bool> ExtractPayloadInTurn(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                                  const std::string& password, StatusLabel& statusLabel) {
  return ExtractPayloadWith<false>(env, offset, targetFolder, password, statusLabel);
}

Status DecodeEntry(const ArchiveEntry& entry, InputFile& installer, OutputStream& out) {
  Crc32OutputStream checked(&out);
  if (Status seek = installer.Seek(entry.BlockOffset()); !seek) return seek;
  if (Status decoded = LzhDecodeStream(installer, entry.packedSize, checked); !decoded) return decoded;
  if (checked.Written() != std::max(entry.unpackedSize, 0)) {
    return Fail(ErrorKind::Damaged, "decodes to another size than it declares");
  }
  if (entry.tagged && checked.Crc() != entry.unpackedCrc) {
    return Fail(ErrorKind::Damaged, "the unpacked contents do not match the integrity tag");
  }
  return {};
}

void ForceDirectoryPath(FileSystem& fs, const std::string& executablePath, const std::string& folder) {
  const size_t rootLength = FolderRootLength(folder);
  if (rootLength == 0) return;  // relative folders would be created wherever the process stands
  std::string built = folder.substr(0, rootLength);
  for (const std::string& component : FolderComponents(std::string_view(folder).substr(rootLength))) {
    // Creating relative to a folder that could not be entered would create it elsewhere.
    if (!fs.SetCurrentFolder(built)) break;
    fs.CreateFolder(component);
    built += component + NativeSeparator;
  }
  const std::string home = FolderOf(executablePath);
  if (!home.empty()) fs.SetCurrentFolder(home);
}

}  // namespace szybki
