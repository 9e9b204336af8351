// The uninstaller written by the install: the record of what was written, Odinstaluj.exe and the
// program's entry in Windows' list of installed programs.
#include "install/uninstaller_setup.h"

#include <algorithm>

#include "format/bounded_reader.h"
#include "format/crc32.h"
#include "format/payload_format.h"
#include "format/uninstaller_image.h"
#include "platform/atomic_file.h"
#include "platform/path.h"

namespace szybki {
namespace {

constexpr size_t RootSize = NativeSeparator == '\\' ? 3 : 1;  // "C:\" or "/"

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > RootSize && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

size_t Depth(const std::string& relative) {
  return relative.empty() ? 0 : 1 + static_cast<size_t>(std::count(relative.begin(), relative.end(), '\\'));
}

}  // namespace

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

// The folders come out deepest first, each once: the removal takes them in that order, every
// folder after those inside it. (By hand rather than with std::set and std::stable_sort: the
// installer stub counts its bytes, and there are few folders.)
void InsertFolder(std::vector<std::string>& folders, std::string folder) {
  size_t at = 0;
  while (at < folders.size() && Depth(folders[at]) >= Depth(folder)) {
    if (folders[at] == folder) return;
    ++at;
  }
  folders.insert(folders.begin() + static_cast<ptrdiff_t>(at), std::move(folder));
}

Status UninstallRecorder::ArchiveChecked(const ArchiveIndex& index, const std::string& target) {
  recorded_ = true;
  uninstallerAt_ = index.end;
  list_.folder = target;
  const bool targetMissing = !fs_.FolderExists(target);
  list_.createdAbove = targetMissing ? MissingAbove(fs_, target) : 0;
  // The name rule (format/entry_name.h) leaves no empty, "." or ".." component in a name: every
  // "\" (or "/") in it ends one of its folders.
  for (const ArchiveEntry& entry : index.entries) {
    std::string name = names_ ? names_->LocalName(entry.name) : entry.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    for (size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
      std::string native = target + name.substr(0, cut);
      if constexpr (NativeSeparator != '\\') std::replace(native.begin(), native.end(), '\\', NativeSeparator);
      if (targetMissing || !fs_.FolderExists(native)) InsertFolder(list_.folders, name.substr(0, cut));
    }
    list_.files.push_back({std::move(name), static_cast<uint32_t>(std::max(entry.unpackedSize, 0)), entry.tagged,
                           entry.tagged ? entry.unpackedCrc : 0});
  }
  if (targetMissing) list_.folders.push_back("");  // "" stands for the install folder itself
  if (!targetMissing) InheritEarlier(target);
  if (!first_) return {};
  if (targetMissing) ForceDirectoryPath(fs_, first_->installerPath, target);
  return SetUpUninstaller(*first_, *this, *settings_, {});
}

namespace {

// An earlier installer's list with its ANSI strings converted.
void InUtf8(UninstallList& list, const EntryNameMapper& ansi) {
  list.folder = ansi.LocalName(list.folder);
  for (InstalledFile& file : list.files) file.name = ansi.LocalName(file.name);
  for (std::string& folder : list.folders) folder = ansi.LocalName(folder);
  for (InstalledLink& link : list.links) link.path = ansi.LocalName(link.path);
}

// The earlier install's list, when its uninstaller in the folder is one of ours for this folder:
// in Odinstaluj.dat, or where an earlier builder's uninstaller carried it, in Odinstaluj.exe at the
// payload's offset. An earlier installer's ANSI strings are converted (with `ansi`) before the
// folder is compared.
bool ReadEarlierList(FileSystem& fs, const std::string& target, const EntryNameMapper* ansi, UninstallList& earlier) {
  for (const bool beside : {true, false}) {
    Result<std::unique_ptr<InputFile>> file = fs.OpenRead(target + (beside ? UninstallListName : UninstallerName));
    if (!file) continue;
    earlier = UninstallList{};
    const Result<bool> found = ReadUninstallList(**file, beside ? 0 : PayloadOffset, earlier);
    if (!found || !*found) continue;
    if (earlier.ansiTexts && ansi) InUtf8(earlier, *ansi);
    return earlier.folder == target;
  }
  return false;
}

}  // namespace

void UninstallRecorder::InheritEarlier(const std::string& target) {
  UninstallList earlier;
  if (!ReadEarlierList(fs_, target, ansi_, earlier)) return;
  for (std::string& folder : earlier.folders) InsertFolder(list_.folders, std::move(folder));  // "" goes last
  list_.createdAbove = earlier.createdAbove;
  for (InstalledFile& file : earlier.files) {
    bool again = false;
    for (const InstalledFile& now : list_.files) again = again || now.name == file.name;
    if (!again) list_.files.push_back(std::move(file));
  }
  earlierLinks_ = std::move(earlier.links);
}

uint64_t UninstallRecorder::InstalledBytes() const {
  uint64_t bytes = 0;
  for (const InstalledFile& file : list_.files) bytes += file.size;
  return bytes;
}

Result<uint32_t> CrcOfFile(InputFile& file, int32_t size) {
  BoundedReader reader(file, size);
  if (!reader.Ready()) return std::unexpected(BoundedReaderOutOfMemory());
  Crc32 crc;
  for (;;) {
    Result<std::span<const uint8_t>> piece = reader.NextPiece();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) return crc.Value();
    crc.Update(*piece);
  }
}

std::optional<InstalledLink> RecordLink(FileSystem& fs, const std::string& path) {
  Result<std::unique_ptr<InputFile>> file = fs.OpenRead(path);
  if (!file || (*file)->Size() > INT32_MAX) return std::nullopt;
  const int32_t size = static_cast<int32_t>((*file)->Size());
  Result<uint32_t> crc = CrcOfFile(**file, size);
  if (!crc) return std::nullopt;
  return InstalledLink{path, static_cast<uint32_t>(size), *crc};
}

std::string UninstallKeyFor(const std::string& title) { return UninstallKeyParent + title; }

std::string UninstallCommandFor(const std::string& folder) { return "\"" + folder + UninstallerName + "\""; }

Status WriteUninstaller(FileSystem& fs, const std::string& installerPath, int64_t imageAt,
                        const std::vector<uint8_t>& list, const std::string& folder) {
  Result<std::unique_ptr<InputFile>> installer = fs.OpenRead(installerPath);
  if (!installer) return std::unexpected(installer.error());
  Status program = WriteFileAtomically(
      fs, folder + UninstallerName, [&](OutputStream& out) { return CopyUninstallerImage(**installer, imageAt, out); });
  if (!program) return std::unexpected(WithContext(program.error(), installerPath));
  return WriteFileAtomically(fs, folder + UninstallListName, [&](OutputStream& out) {
    return out.Write(list.data(), static_cast<int32_t>(list.size()));
  });
}

// Each value in turn; the first failure stops the rest. Empty texts (no version, no publisher)
// are not written.
struct EntryWriter {
  RegistrySource& registry;
  RegistryKey key;
  Status done;
  void Text(const char* name, const std::string& value) {
    if (done && !value.empty()) done = SetStringValue(registry, key, name, value);
  }
  void Dword(const char* name, uint32_t value) {
    if (done) done = SetDwordValue(registry, key, name, value);
  }
};

Status RegisterUninstaller(RegistrySource& registry, const UninstallList& list, const InstallerSettings& settings,
                           uint64_t installedBytes) {
  const RegistryRoot root =
      list.root == UninstallRoot::LocalMachine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  Result<RegistryKey> key = registry.CreateKey(root, list.registryKey);
  if (!key) return std::unexpected(key.error());
  std::string command = UninstallCommandFor(list.folder);
  EntryWriter entry{registry, *key, {}};
  entry.Text("DisplayName", settings.title);
  entry.Text("DisplayVersion", settings.version);
  entry.Text("Publisher", settings.publisher);
  entry.Text("InstallLocation", WithoutTrailingSeparator(list.folder));
  entry.Text("DisplayIcon", list.folder + settings.exe);
  entry.Text("UninstallString", command);
  command += ' ';
  command += SilentSwitch;
  entry.Text("QuietUninstallString", command);
  entry.Dword("EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>((installedBytes + 1023) / 1024, UINT32_MAX)));
  entry.Dword("NoModify", 1);
  entry.Dword("NoRepair", 1);
  registry.CloseKey(*key);
  return entry.done;
}

Status SetUpUninstaller(const UninstallerSetup& setup, UninstallRecorder& recorder, const InstallerSettings& settings,
                        std::vector<InstalledLink> links) {
  // The extraction never reported what it wrote: there is nothing true to list.
  if (!recorder.Recorded())
    return Fail(ErrorKind::Io, std::string(UninstallerName) + ": no record of the files written to list");
  UninstallList& list = recorder.List();
  list.root = setup.root;
  list.registryKey = UninstallKeyFor(settings.title);
  list.title = settings.title;
  list.links = std::move(links);
  for (const InstalledLink& link : recorder.EarlierLinks()) {
    bool again = false;
    for (const InstalledLink& now : list.links) again = again || now.path == link.path;
    if (!again) list.links.push_back(link);  // a copy: the list may be written again after the links
  }
  Result<std::vector<uint8_t>> bytes = EncodeUninstallList(list);
  if (!bytes) return std::unexpected(bytes.error());
  if (Status written = WriteUninstaller(setup.fs, setup.installerPath, recorder.UninstallerAt(), *bytes, list.folder);
      !written)
    return written;
  return RegisterUninstaller(setup.registry, list, settings, recorder.InstalledBytes());
}

}  // namespace szybki
