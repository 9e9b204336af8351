// Opening a path as itself: never through a symbolic link, junction or mount point at its last
// component. Everything that removes, enters or writes what a path names on Windows opens it here
// first, so that a link put in place of a file or folder is neither followed nor removed.
//
// Windows and Wine tell a link differently, so three things are asked, and each must say "no link":
// - the path's attributes (GetFileAttributesW): Wine marks a host symbolic link to a folder so;
// - the opened handle's attribute tag (FileAttributeTagInfo): on Windows the handle, opened with
//   FILE_FLAG_OPEN_REPARSE_POINT, is the link itself, and shows it whatever the path showed a
//   moment before;
// - where the handle is: its final path must be its parent folder's final path and the name asked
//   for. Wine opens a host link's target whatever the flags, and shows a link to a file in no
//   attribute at all; the target's final path is elsewhere, or under another name.
#pragma once

#include <windows.h>

#include <cstdint>

namespace szybki {

enum class OpenedAs : uint8_t {
  Itself,  // the handle is the file or folder at the path, no link
  Link,    // a link, junction or mount point is there: nothing opened, nothing created
  Failed,  // not opened: GetLastError says why
};

// How the path is to be opened: an existing one only, a new one only (never what is there), or
// the existing one or else a new one (never a link, never a new file at a link's target).
enum class OpenDisposition : uint8_t { Existing, New, ExistingOrNew };

struct OpenedPath {
  HANDLE handle;     // INVALID_HANDLE_VALUE unless Itself
  DWORD attributes;  // what the handle shows (FILE_ATTRIBUTE_DIRECTORY, ...) when Itself
  OpenedAs as;
};

// `path` absolute or relative, with `access` and `share` as CreateFileW takes them; folders open
// too (FILE_FLAG_BACKUP_SEMANTICS is added, as FILE_FLAG_OPEN_REPARSE_POINT is). For New and
// ExistingOrNew `flags` may carry the new file's attributes.
OpenedPath OpenAsItself(const wchar_t* path, DWORD access, DWORD share, OpenDisposition disposition,
                        DWORD flags = FILE_ATTRIBUTE_NORMAL);

// The handle's own check alone, for a handle opened otherwise: false when it is a link (or is
// not where `path` says it is), or cannot be asked.
bool HandleIsItself(HANDLE handle, const wchar_t* path);

}  // namespace szybki
