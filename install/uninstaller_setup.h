// The install's side of the uninstaller: what it notes while the payload is unpacked, the list it
// writes for Odinstaluj.exe (Odinstaluj.dat beside it), the uninstaller file itself (the program
// the installer carries after its archive, byte for byte, so that its signature holds) and the
// program's entry in Windows' list of installed programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/payload_reader.h"
#include "format/installer_settings.h"
#include "format/uninstall_list.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace szybki {

inline constexpr const char* UninstallKeyParent = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The uninstaller's switch for a removal without questions and without any window.
inline constexpr const char* SilentSwitch = "/S";

// What writing the uninstaller needs: the file system, the registry, the installer it copies the
// uninstaller from, the entry's root.
struct UninstallerSetup {
  FileSystem& fs;
  RegistrySource& registry;
  std::string installerPath;
  UninstallRoot root;
};

// Notes, once the archive is checked and before anything is written, every entry (its name, size
// and CRC-32 where its tag gives one) and which folders are not there yet: the install folder,
// the folders above it that ForceDirectoryPath will make, the entries' folders below it. Only
// those the install makes are ever removed. An install over an earlier one that left its
// uninstaller there (an update, a repair) inherits what that one made: its folders, its files
// this payload no longer has, its links; the one uninstaller then removes both.
class UninstallRecorder final : public ArchiveCheckedObserver {
 public:
  // `names` gives the entries' names as files on this machine (none: the stored bytes), `ansi` an
  // earlier installer's list's ANSI strings in the list's own encoding (none: kept as they are).
  explicit UninstallRecorder(FileSystem& fs, const EntryNameMapper* names = nullptr,
                             const EntryNameMapper* ansi = nullptr)
      : fs_(fs), names_(names), ansi_(ansi) {}
  Status ArchiveChecked(const ArchiveIndex& index, const std::string& target) override;
  // Then, with the target made, also writes the uninstaller, its list (every entry: a file never
  // written is simply not found at removal) and its entry before the first file, so that an install
  // that fails halfway (a full disk, a file in use, damaged data) can still be removed. Both must
  // outlive the extraction.
  void WriteFirst(const UninstallerSetup& setup, const InstallerSettings& settings) {
    first_ = &setup;
    settings_ = &settings;
  }
  bool Recorded() const { return recorded_; }
  // What it noted: the folder, the files and the folders the install makes; the rest of the
  // list (root, key, title, links) is the caller's to fill in.
  UninstallList& List() { return list_; }
  // The payload's bytes in all, for EstimatedSize.
  uint64_t InstalledBytes() const;
  std::vector<InstalledLink>& EarlierLinks() { return earlierLinks_; }
  // Where the installer's uninstaller starts: the archive's end.
  int64_t UninstallerAt() const { return uninstallerAt_; }

 private:
  void InheritEarlier(const std::string& target);
  FileSystem& fs_;
  const EntryNameMapper* names_;
  const EntryNameMapper* ansi_;
  std::vector<InstalledLink> earlierLinks_;
  bool recorded_ = false;
  int64_t uninstallerAt_ = 0;
  UninstallList list_;
  const UninstallerSetup* first_ = nullptr;
  const InstallerSettings* settings_ = nullptr;
};

// How many folders above `target` are missing, nearest first, up to (not counting) the root: those
// that making `target` makes too.
uint8_t MissingAbove(FileSystem& fs, const std::string& target);

// The link file at `path` as it is now, to be recognised at removal; nothing when none is there
// (the shell does not report a link it failed to save).
std::optional<InstalledLink> RecordLink(FileSystem& fs, const std::string& path);

// The CRC-32 of the next `size` bytes of the file, read through a bounded buffer.
Result<uint32_t> CrcOfFile(InputFile& file, int32_t size);

// The entry's key below its root: UninstallKeyParent and the title.
std::string UninstallKeyFor(const std::string& title);

// "\"FOLDER\Odinstaluj.exe\"": how Windows' list starts the uninstaller; the quiet form adds " /S".
std::string UninstallCommandFor(const std::string& folder);

// Writes FOLDER\Odinstaluj.exe, the uninstaller the installer at `installerPath` carries at
// `imageAt` (format/uninstaller_image.h), checked by its CRC-32, then FOLDER\Odinstaluj.dat, the
// list. Each under a temporary name, renamed into place once complete.
Status WriteUninstaller(FileSystem& fs, const std::string& installerPath, int64_t imageAt,
                        const std::vector<uint8_t>& list, const std::string& folder);

// The program's entry in Windows' list of installed programs, under list.root\list.registryKey.
Status RegisterUninstaller(RegistrySource& registry, const UninstallList& list, const InstallerSettings& settings,
                           uint64_t installedBytes);

// The list, the file, the entry, in that order (no entry ever names an uninstaller that is not
// there), with the links given and those an earlier install left. Once before the payload when
// the recorder writes first (UninstallRecorder::WriteFirst), again after the links.
Status SetUpUninstaller(const UninstallerSetup& setup, UninstallRecorder& recorder, const InstallerSettings& settings,
                        std::vector<InstalledLink> links);

}  // namespace szybki
