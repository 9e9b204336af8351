// The payload reader: checks the whole archive first (format/archive_index.h), then unpacks
// every entry below the target folder, one output file at a time, each decoded straight from the
// installer through the decoder's fixed buffer.
#include "extract/payload_reader.h"

#include <string_view>
#include <vector>

#include <algorithm>
#include <memory>
#include <utility>

#include "extract/entry_extraction.h"
#include "format/archive_index.h"
#include "format/crc32.h"
#include "format/entry_name.h"
#include "lzh/lzh_decoder.h"
#include "platform/atomic_file.h"
#include "platform/decimal.h"
#include "platform/path.h"

namespace szybki {

using extraction::Extraction;
using extraction::FolderChain;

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
// The first `checked` components are known to be no links already; the last `unchecked` are left
// for later.
Status CheckNoLinksBelow(FileSystem& fs, const std::string& target, const std::vector<std::string>& components,
                         size_t checked = 0, size_t unchecked = 0) {
  std::string path = target;
  for (size_t i = 0; i + unchecked < components.size(); ++i) {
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
// A target that is not there has nothing below it to look at (a fresh installation's folder, which
// would otherwise cost a query per file): only the writes' own checks remain for what another
// process might put there meanwhile.
Status CheckNoLinksForAny(const ExtractEnvironment& env, const std::string& target, const ArchiveIndex& index) {
  if (!env.fs.FolderExists(target)) return {};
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

}  // namespace

namespace extraction {

// An entry's folders from the target down, its file's name in the last of them. The target itself is made the way
// the installer always made it (ForceDirectoryPath); what lies below it is made through its folders.
// With `previous` (the components of the entry before, whose folders are still open in `folders`),
// the folders both share are kept open: held open, they cannot have been removed or swapped for a
// link since, so they need no second look, nor does the target. The file's own name had its look
// before anything was written; a link put there since is replaced by the rename, never written
// through (WriteEntryFile), so it is not asked about again: under Wine each question about a name
// that is not there reads the whole folder, once more for every file installed.
Status OpenFoldersOf(const Extraction& x, const ArchiveEntry& entry, FolderChain& folders, std::string& fileName,
                     std::string& path, std::vector<std::string>* previous) {
  std::vector<std::string> components = LocalComponents(x.env, entry);
  const size_t keep = previous ? SharedFolders(folders, *previous, components) : 0;
  if (Status links = CheckNoLinksBelow(x.env.fs, x.target, components, keep > 0 ? keep - 1 : 0, 1); !links)
    return links;
  path = x.target + JoinNative(components);
  if (keep == 0 && !x.env.fs.FolderExists(x.target)) ForceDirectoryPath(x.env.fs, x.env.executablePath, x.target);
  Status opened = OpenEntryFolders(x.env.fs, x.target, components, folders, keep);
  if (!opened && opened.error().kind == ErrorKind::Io) opened.error().path = path;  // the file the user knows
  if (!opened) return opened;
  if (previous) *previous = components;
  fileName = std::move(components.back());
  return {};
}

std::unexpected<Error> EntryFailed(const Error& error, int number, const ArchiveEntry& entry) {
  return std::unexpected(WithContext(error, "entry " + Decimal(number) + " \"" + entry.name + "\""));
}

}  // namespace extraction

namespace {

using extraction::EntryFailed;
using extraction::OpenFoldersOf;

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

Status ExtractEntriesInTurn(const Extraction& x, const ArchiveIndex& index, StatusLabel& label, DecodeQueue*) {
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

// A damaged or unsafe archive shows the failure text like an unrecognised one; a disk that
// cannot be read leaves the label as it was.
std::unexpected<Error> RefuseArchive(const Error& error, const std::string& executable, StatusLabel& label) {
  if (error.kind != ErrorKind::Io) label.ShowRefused();
  return std::unexpected(WithContext(error, executable));
}

}  // namespace

namespace extraction {

Result<bool> ExtractPayloadWith(WriteEntries writeEntries, DecodeQueue* queue, const ExtractEnvironment& env,
                                int32_t offset, const std::string& targetFolder, const std::string& password,
                                StatusLabel& statusLabel) {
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
  if (Status done = writeEntries(x, **index, statusLabel, queue); !done) {
    return std::unexpected(WithContext(done.error(), env.executablePath));
  }
  statusLabel.ShowUnpacked();
  return true;
}

}  // namespace extraction

Result<bool> ExtractPayload(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                            const std::string& password, StatusLabel& statusLabel) {
  return extraction::ExtractPayloadWith(ExtractEntriesInTurn, nullptr, env, offset, targetFolder, password,
                                        statusLabel);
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
