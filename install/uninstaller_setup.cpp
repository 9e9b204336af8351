// The uninstaller written by the install: the record of what was written, Odinstaluj.exe and the
// program's entry in Windows' list of installed programs.
#include "install/uninstaller_setup.h"

#include <algorithm>
#include <set>

#include "format/bounded_reader.h"
#include "format/crc32.h"
#include "format/entry_name.h"
#include "format/payload_format.h"
#include "platform/atomic_file.h"
#include "platform/path.h"

namespace szybki {
namespace {

constexpr size_t RootSize = NativeSeparator == '\\' ? 3 : 1;  // "C:\" or "/"

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > RootSize && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

// The folders above the target that are missing, nearest first, up to (not counting) the root.
uint8_t MissingAbove(FileSystem& fs, const std::string& target) {
  uint8_t missing = 0;
  std::string path = WithoutTrailingSeparator(target);
  for (;;) {
    const std::string parent = FolderOf(path);
    if (parent.empty() || parent.size() >= path.size() || parent.size() <= RootSize) break;
    path = WithoutTrailingSeparator(parent);
    if (fs.FolderExists(path) || missing == 255) break;
    ++missing;
  }
  return missing;
}

std::string JoinWindows(const std::vector<std::string>& parts, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += (i ? "\\" : "") + parts[i];
  return joined;
}

size_t Depth(const std::string& relative) {
  return relative.empty() ? 0 : 1 + static_cast<size_t>(std::count(relative.begin(), relative.end(), '\\'));
}

}  // namespace

void UninstallRecorder::ArchiveChecked(const ArchiveIndex& index, const std::string& target) {
  recorded_ = true;
  folder_ = target;
  const bool targetMissing = !fs_.FolderExists(target);
  createdAbove_ = targetMissing ? MissingAbove(fs_, target) : 0;
  std::set<std::string> folders;
  for (const ArchiveEntry& entry : index.entries) {
    const std::vector<std::string> parts = SplitEntryName(entry.name);
    files_.push_back({JoinWindows(parts, parts.size()), static_cast<uint32_t>(std::max(entry.unpackedSize, 0)),
                      entry.tagged, entry.tagged ? entry.unpackedCrc : 0});
    for (size_t n = 1; n < parts.size(); ++n) folders.insert(JoinWindows(parts, n));
  }
  for (const std::string& folder : folders) {
    std::string native = folder;
    std::replace(native.begin(), native.end(), '\\', NativeSeparator);
    if (targetMissing || !fs_.FolderExists(target + native)) folders_.push_back(folder);
  }
  std::stable_sort(folders_.begin(), folders_.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  if (targetMissing) folders_.push_back("");
}

UninstallList UninstallRecorder::ListFor(const std::string& title, UninstallRoot root,
                                         std::vector<InstalledLink> links) const {
  UninstallList list;
  list.root = root;
  list.registryKey = UninstallKeyFor(title);
  list.title = title;
  list.folder = folder_;
  list.createdAbove = createdAbove_;
  list.files = files_;
  list.folders = folders_;
  list.links = std::move(links);
  return list;
}

uint64_t UninstallRecorder::InstalledBytes() const {
  uint64_t bytes = 0;
  for (const InstalledFile& file : files_) bytes += file.size;
  return bytes;
}

std::optional<InstalledLink> RecordLink(FileSystem& fs, const std::string& path) {
  Result<std::unique_ptr<InputFile>> file = fs.OpenRead(path);
  if (!file || (*file)->Size() > INT32_MAX) return std::nullopt;
  BoundedReader reader(**file, static_cast<int32_t>((*file)->Size()));
  if (!reader.Ready()) return std::nullopt;
  Crc32 crc;
  for (;;) {
    Result<std::span<const uint8_t>> piece = reader.NextPiece();
    if (!piece) return std::nullopt;
    if (piece->empty()) break;
    crc.Update(*piece);
  }
  return InstalledLink{path, static_cast<uint32_t>((*file)->Size()), crc.Value()};
}

std::string UninstallKeyFor(const std::string& title) { return UninstallKeyParent + title; }

std::string UninstallCommandFor(const std::string& folder) { return "\"" + folder + UninstallerName + "\""; }

Status WriteUninstaller(FileSystem& fs, const std::string& installerPath, const std::vector<uint8_t>& list,
                        const std::string& folder) {
  Result<std::unique_ptr<InputFile>> installer = fs.OpenRead(installerPath);
  if (!installer) return std::unexpected(installer.error());
  if ((*installer)->Size() < PayloadOffset) return Fail(ErrorKind::Damaged, installerPath + ": is no installer");
  auto write = [&](OutputStream& out) -> Status {
    BoundedReader stub(**installer, PayloadOffset);
    if (!stub.Ready()) return std::unexpected(BoundedReaderOutOfMemory());
    for (;;) {
      Result<std::span<const uint8_t>> piece = stub.NextPiece();
      if (!piece) return std::unexpected(piece.error());
      if (piece->empty()) break;
      if (Status put = out.Write(piece->data(), static_cast<int32_t>(piece->size())); !put) return put;
    }
    return out.Write(list.data(), static_cast<int32_t>(list.size()));
  };
  if (Status seek = (*installer)->Seek(0); !seek) return seek;
  return WriteFileAtomically(fs, folder + UninstallerName, write);
}

Status RegisterUninstaller(RegistrySource& registry, const UninstallList& list, const InstallerSettings& settings,
                           uint64_t installedBytes) {
  const RegistryRoot root =
      list.root == UninstallRoot::LocalMachine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  Result<RegistryKey> key = registry.CreateKey(root, list.registryKey);
  if (!key) return std::unexpected(key.error());
  const std::string command = UninstallCommandFor(list.folder);
  const uint64_t kilobytes = std::min<uint64_t>((installedBytes + 1023) / 1024, UINT32_MAX);
  struct Text {
    const char* name;
    std::string value;
  };
  const Text texts[] = {
      {"DisplayName", settings.title},
      {"DisplayVersion", settings.version},
      {"Publisher", settings.publisher},
      {"InstallLocation", WithoutTrailingSeparator(list.folder)},
      {"DisplayIcon", list.folder + settings.exe},
      {"UninstallString", command},
      {"QuietUninstallString", command + " " + SilentSwitch},
  };
  Status done;
  for (const Text& text : texts) {
    if (done && !text.value.empty()) done = SetStringValue(registry, *key, text.name, text.value);
  }
  if (done) done = SetDwordValue(registry, *key, "EstimatedSize", static_cast<uint32_t>(kilobytes));
  if (done) done = SetDwordValue(registry, *key, "NoModify", 1);
  if (done) done = SetDwordValue(registry, *key, "NoRepair", 1);
  registry.CloseKey(*key);
  return done;
}

Status SetUpUninstaller(const UninstallerSetup& setup, const UninstallRecorder& recorder,
                        const InstallerSettings& settings, std::vector<InstalledLink> links) {
  if (!recorder.Recorded()) return Fail(ErrorKind::Usage, "the install noted nothing for its uninstaller");
  const UninstallList list = recorder.ListFor(settings.title, setup.root, std::move(links));
  Result<std::vector<uint8_t>> bytes = EncodeUninstallList(list);
  if (!bytes) return std::unexpected(bytes.error());
  if (Status written = WriteUninstaller(setup.fs, setup.installerPath, *bytes, list.folder); !written) return written;
  return RegisterUninstaller(setup.registry, list, settings, recorder.InstalledBytes());
}

}  // namespace szybki
