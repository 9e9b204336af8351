// The three checks of a path opened as itself (open_as_itself.h): the path's attributes, the
// handle's attribute tag, and where the handle is. Fixed buffers on the stack: the installer stub
// counts its bytes, and a path longer than they hold is one no installer writes.
#include "platform/win32/open_as_itself.h"

#include <cstring>
#include <cwchar>

namespace szybki {
namespace {

constexpr DWORD PathRoom = 1024;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The handle's path as Windows resolves it, every link on the way followed; false when the file
// system cannot tell (some network redirectors), or the path does not fit.
bool FinalPathOf(HANDLE handle, wchar_t (&out)[PathRoom]) {
  const DWORD n = GetFinalPathNameByHandleW(handle, out, PathRoom, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return n > 0 && n < PathRoom;
}

// Where the handle is against where the path says: the handle's final path must be its parent
// folder's final path followed by the path's last name (its long form, should the path give a
// short 8.3 name). Links above the last name are followed alike on both sides, so only the last
// one counts. When Windows cannot tell either final path, the attribute tag has said it already.
bool IsWhereThePathSays(HANDLE handle, const wchar_t* path) {
  wchar_t full[PathRoom], parentFinal[PathRoom], final[PathRoom];
  DWORD n = GetFullPathNameW(path, PathRoom, full, nullptr);
  if (n == 0 || n >= PathRoom) return true;
  while (n > 3 && full[n - 1] == L'\\') full[--n] = L'\0';  // GetFullPathNameW: backslashes only
  DWORD cut = n;
  while (cut > 0 && full[cut - 1] != L'\\') --cut;
  if (cut == 0 || cut == n) return true;  // a root: never a link
  if (!FinalPathOf(handle, final)) return true;
  wchar_t longForm[PathRoom];
  const DWORD longLength = GetLongPathNameW(full, longForm, PathRoom);
  const wchar_t* name = full + cut;
  if (longLength > 0 && longLength < PathRoom) {
    DWORD at = longLength;
    while (at > 0 && longForm[at - 1] != L'\\') --at;
    name = longForm + at;
  }
  const wchar_t kept = full[cut];
  full[cut] = L'\0';  // the parent, with its separator
  HANDLE parent =
      CreateFileW(full, FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  full[cut] = kept;
  if (parent == INVALID_HANDLE_VALUE) return true;
  const bool known = FinalPathOf(parent, parentFinal);
  CloseHandle(parent);
  if (!known) return true;
  // wcslen and memmove rather than lstrlenW and lstrcpyW: the stub imports those already.
  size_t length = wcslen(parentFinal);
  if (length > 0 && parentFinal[length - 1] != L'\\') parentFinal[length++] = L'\\';
  const size_t nameLength = wcslen(name);
  if (length + nameLength >= PathRoom) return false;
  memmove(parentFinal + length, name, (nameLength + 1) * sizeof(wchar_t));
  return CompareStringOrdinal(final, -1, parentFinal, -1, TRUE) == CSTR_EQUAL;
}

// The handle's attributes (the tag's), or INVALID_FILE_ATTRIBUTES when it is a link or cannot be
// asked; `as` says which.
DWORD CheckHandle(HANDLE handle, const wchar_t* path, OpenedAs& as) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  as = OpenedAs::Failed;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return INVALID_FILE_ATTRIBUTES;
  as = OpenedAs::Link;
  if (IsReparsePoint(tag.FileAttributes) || !IsWhereThePathSays(handle, path)) return INVALID_FILE_ATTRIBUTES;
  as = OpenedAs::Itself;
  return tag.FileAttributes;
}

OpenedPath Open(const wchar_t* path, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  HANDLE handle = CreateFileW(path, access, share, nullptr, creation,
                              flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {handle, INVALID_FILE_ATTRIBUTES, OpenedAs::Failed};
  OpenedPath opened{handle, 0, OpenedAs::Failed};
  opened.attributes = CheckHandle(handle, path, opened.as);
  if (opened.as != OpenedAs::Itself) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    opened.handle = INVALID_HANDLE_VALUE;
  }
  return opened;
}

}  // namespace

bool HandleIsItself(HANDLE handle, const wchar_t* path) {
  OpenedAs as;
  CheckHandle(handle, path, as);
  return as == OpenedAs::Itself;
}

OpenedPath OpenAsItself(const wchar_t* path, DWORD access, DWORD share, OpenDisposition disposition, DWORD flags) {
  if (disposition != OpenDisposition::New) {
    if (IsReparsePoint(GetFileAttributesW(path)))
      return {INVALID_HANDLE_VALUE, INVALID_FILE_ATTRIBUTES, OpenedAs::Link};
    OpenedPath opened = Open(path, access, share, OPEN_EXISTING, flags);
    if (opened.as != OpenedAs::Failed || disposition == OpenDisposition::Existing) return opened;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return opened;
  }
  // CREATE_NEW opens nothing that is there: not a file, not a link (nor a link's missing target).
  return Open(path, access, share, CREATE_NEW, flags);
}

}  // namespace szybki
