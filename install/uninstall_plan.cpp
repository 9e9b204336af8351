// The removal: each file compared with what was installed before it goes, each folder opened
// below the one before it, never through a link.
#include "install/uninstall_plan.h"

#include <memory>

#include "format/bounded_reader.h"
#include "format/crc32.h"
#include "format/entry_name.h"
#include "format/uninstaller_image.h"
#include "install/install_paths.h"
#include "install/uninstaller_setup.h"
#include "platform/atomic_file.h"
#include "platform/path.h"

namespace szybki {
namespace {

// Whether the open file holds exactly `size` bytes with that CRC-32 (when known).
Result<bool> SameContents(InputFile& file, uint32_t size, bool crcKnown, uint32_t crc) {
  if (file.Size() != static_cast<int64_t>(size)) return false;
  if (!crcKnown) return true;
  Result<uint32_t> actual = CrcOfFile(file, static_cast<int32_t>(size));
  if (!actual) return std::unexpected(actual.error());
  return *actual == crc;
}

struct Removal {
  FileSystem& fs;
  UninstallOutcome outcome;
  void Failed(const Error& error) { outcome.errors.push_back(error.message); }
  void Kept(const std::string& path) {
    for (const std::string& kept : outcome.kept) {
      if (kept == path) return;
    }
    outcome.kept.push_back(path);
  }
};

// The file `name` in `folder` when it is what was installed; kept (and named) when the user changed
// it; nothing when it is gone. A link at its name is not what was installed: kept.
void RemoveFileIfUnchanged(Removal& r, Folder& folder, const std::string& name, uint32_t size, bool crcKnown,
                           uint32_t crc) {
  const std::string path = folder.Path() + name;
  Result<std::unique_ptr<InputFile>> file = folder.OpenReadIn(name);  // refuses a link as Unsafe
  if (!file) {
    if (file.error().kind == ErrorKind::Unsafe) return r.Kept(path);
    if (file.error().reason == ErrorReason::NoSuchFile || file.error().reason == ErrorReason::NoSuchFolder) return;
    return r.Failed(file.error());
  }
  Result<bool> same = SameContents(**file, size, crcKnown, crc);
  file->reset();  // closed before it is removed
  if (!same) return r.Failed(same.error());
  if (!*same) return r.Kept(path);
  if (Status removed = folder.RemoveIn(name); !removed) r.Failed(removed.error());
}

// The folders of a relative path from `top` down, each opened as itself below the one before;
// null when one is missing. A link on the way is never followed: its path is named as kept.
Result<std::unique_ptr<Folder>> OpenBelow(Removal& r, Folder& top, const std::vector<std::string>& parts,
                                          size_t count) {
  std::unique_ptr<Folder> current;
  Folder* at = &top;
  for (size_t i = 0; i < count; ++i) {
    Result<std::unique_ptr<Folder>> next = at->OpenExistingBelow(parts[i]);
    if (!next) {
      if (next.error().kind == ErrorKind::Unsafe) r.Kept(at->Path() + parts[i]);
      return std::unique_ptr<Folder>();
    }
    if (!*next) return std::unique_ptr<Folder>();
    current = std::move(*next);
    at = current.get();
  }
  return current;
}

void RemoveFiles(Removal& r, const UninstallList& list, Folder& top) {
  for (const InstalledFile& file : list.files) {
    const std::vector<std::string> parts = SplitEntryName(file.name);
    if (parts.empty()) continue;
    if (parts.size() == 1) {
      RemoveFileIfUnchanged(r, top, parts[0], file.size, file.crcKnown, file.crc);
      continue;
    }
    Result<std::unique_ptr<Folder>> folder = OpenBelow(r, top, parts, parts.size() - 1);
    if (folder && *folder) RemoveFileIfUnchanged(r, **folder, parts.back(), file.size, file.crcKnown, file.crc);
  }
}

void RemoveLinks(Removal& r, const UninstallList& list) {
  for (const InstalledLink& link : list.links) {
    Result<FolderAndName> at = OpenFolderOf(r.fs, link.path);
    if (!at) continue;  // its folder is gone, and the link with it
    RemoveFileIfUnchanged(r, *at->folder, at->name, link.size, true, link.crc);
  }
}

// The entry goes only while it names this uninstaller: an entry a later install of the same title
// wrote belongs to that one.
void RemoveRegistryEntry(Removal& r, const UninstallList& list, RegistrySource& registry) {
  const RegistryRoot root =
      list.root == UninstallRoot::LocalMachine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  {
    TRegistry reader(registry);
    reader.SetRootKey(root);
    if (!reader.OpenKeyReadOnly(list.registryKey)) return;
    Result<std::string> command = reader.ReadString("UninstallString");
    if (!command || *command != UninstallCommandFor(list.folder)) return;
  }
  if (Status removed = registry.DeleteKey(root, list.registryKey); !removed) r.Failed(removed.error());
}

// A folder that still holds anything stays: the user's files, or the uninstaller until its end.
void RemoveFolderIfEmpty(Folder& parent, const std::string& name) { (void)parent.RemoveFolderIn(name); }

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

// The folders below the install folder; then, once `top` is closed (Windows removes no folder
// held open), the install folder itself and those above it that the install made.
void RemoveFolders(Removal& r, const UninstallList& list, std::unique_ptr<Folder> top) {
  bool folderItself = false;
  for (const std::string& relative : list.folders) {
    if (relative.empty()) {
      folderItself = true;
      continue;
    }
    const std::vector<std::string> parts = SplitEntryName(relative);
    if (parts.empty()) continue;
    if (parts.size() == 1) {
      RemoveFolderIfEmpty(*top, parts[0]);
      continue;
    }
    Result<std::unique_ptr<Folder>> parent = OpenBelow(r, *top, parts, parts.size() - 1);
    if (parent && *parent) RemoveFolderIfEmpty(**parent, parts.back());
  }
  top.reset();
  if (folderItself) RemoveEmptyFolderAndAbove(r.fs, list.folder, list.createdAbove);
}

// The install folder as the install left it: a link put in its place since is not followed.
Result<std::unique_ptr<Folder>> OpenInstallFolder(Removal& r, const UninstallList& list) {
  const std::string path = WithoutTrailingSeparator(list.folder);
  if (r.fs.IsLink(path)) {
    r.Kept(path);
    return std::unique_ptr<Folder>();
  }
  if (!r.fs.FolderExists(path)) return std::unique_ptr<Folder>();
  return r.fs.OpenFolder(list.folder);
}

// An absolute folder path ending with a separator (below a drive's "X:\", a network share's
// "\\server\share\" or, on POSIX, "/"), whose components below the root pass the name rule: no
// "." or "..".
bool IsPlainAbsoluteFolder(const std::string& folder) {
  const std::string root = NativeSeparator == '/' ? folder.substr(0, folder.starts_with('/')) : DriveRootOf(folder);
  if (root.empty() || folder.size() < root.size() || !IsPathSeparator(folder[root.size() - 1]) ||
      !IsPathSeparator(folder.back())) {
    return false;
  }
  return folder.size() == root.size() ||
         EntryNameProblem(std::string_view(folder).substr(root.size(), folder.size() - root.size() - 1)) == nullptr;
}

bool SameFolderText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] | 0x20) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] | 0x20) : b[i];
    if (x != y && !(IsPathSeparator(x) && IsPathSeparator(y))) return false;
  }
  return true;
}

bool IsLinkInLinkFolder(const std::string& path, std::span<const std::string> linkFolders) {
  const std::string folder = FolderOf(path);
  const std::string name = path.substr(folder.size());
  if (name.empty() || EntryNameProblem(name) != nullptr) return false;
  for (const std::string& linkFolder : linkFolders) {
    if (!linkFolder.empty() && SameFolderText(folder, linkFolder)) return true;
  }
  return false;
}

bool NamesStayBelowTheFolder(const UninstallList& list) {
  if (!IsPlainAbsoluteFolder(list.folder)) return false;
  for (const InstalledFile& file : list.files) {
    if (EntryNameProblem(file.name) != nullptr) return false;
  }
  for (const std::string& folder : list.folders) {
    if (!folder.empty() && EntryNameProblem(folder) != nullptr) return false;
  }
  return true;
}

}  // namespace

void RemoveEmptyFolderAndAbove(FileSystem& fs, const std::string& folder, int levels) {
  std::string path = WithoutTrailingSeparator(folder);
  for (int level = 0; level <= levels; ++level) {
    Result<FolderAndName> at = OpenFolderOf(fs, path);
    if (!at) return;
    // Not empty: nothing above it is either. One that is not there (never made) is passed by.
    if (!at->folder->RemoveFolderIn(at->name) && fs.FolderExists(path)) return;
    path = WithoutTrailingSeparator(FolderOf(path));
  }
}

bool ListStaysInPlace(const UninstallList& list, std::span<const std::string> linkFolders) {
  if (!NamesStayBelowTheFolder(list)) return false;
  for (const InstalledLink& link : list.links) {
    if (!IsLinkInLinkFolder(link.path, linkFolders)) return false;
  }
  return true;
}

UninstallOutcome RemoveInstalled(const UninstallList& list, FileSystem& fs, RegistrySource& registry) {
  Removal r{fs, {}};
  Result<std::unique_ptr<Folder>> top = OpenInstallFolder(r, list);
  if (!top) r.Failed(top.error());
  if (top && *top) RemoveFiles(r, list, **top);
  RemoveLinks(r, list);
  // What could not be removed (a file in use) keeps the entry, and with it the uninstaller, so
  // that the user can run it again once the file is free.
  if (r.outcome.errors.empty()) RemoveRegistryEntry(r, list, registry);
  if (top && *top) RemoveFolders(r, list, std::move(*top));
  return std::move(r.outcome);
}

UninstallOutcome RemoveUninstallerAndFolders(const UninstallList& list, FileSystem& fs) {
  Removal r{fs, {}};
  Result<std::unique_ptr<Folder>> top = OpenInstallFolder(r, list);
  if (!top || !*top) return std::move(r.outcome);
  // The list beside it goes only after the program, so that the uninstaller left behind can still run.
  bool removed = true;
  for (const char* name : {UninstallerName, UninstallListName}) {
    if (!removed || (*top)->IsLinkIn(name)) continue;
    Status gone = (*top)->RemoveIn(name);
    if (!gone) r.Failed(gone.error());
    removed = gone.has_value();
  }
  RemoveFolders(r, list, std::move(*top));
  return std::move(r.outcome);
}

}  // namespace szybki
