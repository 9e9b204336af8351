// What Odinstaluj.exe removes, as portable code: exactly what the install wrote and is still as
// it was written. A file of the payload goes only while its size (and, where known, its CRC-32)
// is what was installed; a link likewise; a folder only when the install made it and it is empty;
// the registry entry only while it still names this uninstaller. Nothing is reached through a link
// or reparse point: every folder below the install folder is opened as itself, from its parent.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "format/uninstall_list.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace szybki {

struct UninstallOutcome {
  std::vector<std::string> kept;    // files and links of the install the user changed since: full paths
  std::vector<std::string> errors;  // what should have gone and could not be removed: the messages
};

// `folder` and the `levels` folders above it, nearest first, each opened from its parent's path and
// removed only as itself, while empty; the first that stays ends it (one that is not there is passed
// by). The uninstaller's end, and
// that of a failed unattended run for the folders it made.
void RemoveEmptyFolderAndAbove(FileSystem& fs, const std::string& folder, int levels);

// Whether the list names only what an install could have written, checked before anything is
// removed (the list is read from a file anyone may have rewritten): the install folder absolute,
// without "." or ".." components; each file and folder a name the name rule takes, so that it stays
// below the install folder; each link one file name right in one of `linkFolders` (the Start Menu,
// Programs and Desktop folders, ending with a separator). The uninstaller refuses a list that fails
// it as damaged; RemoveInstalled and RemoveUninstallerAndFolders take only lists that pass it.
bool ListStaysInPlace(const UninstallList& list, std::span<const std::string> linkFolders);

// Removes the payload's files, the links, the registry entry and the folders the install made,
// in that order. When a file or link could not be removed, the registry entry stays (and the
// caller keeps the uninstaller), so that a second run can finish the work. The uninstaller itself (UninstallerName in
// the install folder) is left for RemoveUninstallerAndFolders, as is every folder that still holds it.
UninstallOutcome RemoveInstalled(const UninstallList& list, FileSystem& fs, RegistrySource& registry);

// The second step, once the uninstaller's process has ended: its file, then again the folders the
// install made that are empty now. What cannot be removed is returned.
UninstallOutcome RemoveUninstallerAndFolders(const UninstallList& list, FileSystem& fs);

}  // namespace szybki
