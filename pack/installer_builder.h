// Builds an installer: the stub padded with zeros to the payload offset, then the archive (the
// header with the file count, each entry's record and PackedBlock), written beside the target
// and renamed into place only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "format/installer_settings.h"
#include "pack/entry_sources.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

struct BuildCounters {
  int filesDone = 0;
  int filesTotal = 0;
  int64_t bytesIn = 0;      // unpacked bytes taken so far
  int64_t bytesTotal = 0;   // unpacked bytes planned
  int64_t bytesDoneIn = 0;  // unpacked bytes of the entries finished so far
  int64_t bytesOut = 0;     // their packed bytes (records excluded)
  std::string current;      // the entry being made
};

// A stub of `size` bytes fits before the payload: at most PayloadOffset, or SettingsRecordOffset
// when the installer carries its settings. Else an Unsupported error.
Status CheckStubSize(int64_t size, bool withSettings = false);

// What an installer may carry besides its stub and payload.
struct InstallerExtras {
  // The uninstaller program, carried after the archive when the settings ask for the uninstaller
  // (format/uninstaller_image.h); required then.
  std::span<const uint8_t> uninstaller;
  // Runs on the complete installer, closed, under its temporary name, before it takes its final
  // name (signing it there); an error leaves nothing at outPath.
  std::function<Status(const std::string& path)> beforeRename;
};

// Any stub that fits. `progress` is called as the bytes go and after every entry. Settings other
// than the defaults, or any name beyond ASCII (whose code page the installer must know), are
// written as the settings record; with the defaults and ASCII names the stub's padding stays
// zeros, as an installer without settings has always been. Nothing is left at outPath unless the
// whole installer was written. Entries are made on up to `threads` threads (0: every hardware
// thread; 1: one entry at a time): small files side by side, a large one parsed in parallel
// within itself. The bytes written are the same for every thread count. The stub's PE checksum is
// filled in for the whole installer.
Status BuildInstaller(FileSystem& fs, const std::string& outPath, std::span<const uint8_t> stub, EntryPlan& plan,
                      const std::function<void(const BuildCounters&)>& progress,
                      const InstallerSettings& settings = InstallerSettings{}, int threads = 0,
                      const InstallerExtras& extras = {});

}  // namespace szybki
