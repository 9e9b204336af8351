// The Win32 backend of FileSystem: UTF-8 paths through the W functions, so a name of any letters
// is the same file on a machine of any code page. A reparse point (symbolic link, junction) is
// never written through.
//
// A Folder is a handle on the folder, opened without following a reparse point and checked to be
// a plain folder through the handle. It is held without FILE_SHARE_DELETE, so the folder cannot be
// renamed, removed or replaced by a link while it is open, and paths below it keep meaning what
// they meant when it was opened. (Wine 8 does not enforce that share mode on folders: there the
// reparse-point check through the handle is what remains.)
#include <windows.h>

#include <string>

#include "platform/decimal.h"
#include "platform/file_system.h"
#include "platform/temporary_registry.h"
#include "platform/win32/open_as_itself.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

// Paths are UTF-8 and reach the W functions as UTF-16. A path that does not convert reaches them
// empty, which finds nothing.
std::wstring Wide(const std::string& path) { return WidenUtf8(path); }

HANDLE CreateFileAt(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD AttributesAt(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

BOOL CreateFolderAt(const std::string& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr); }

BOOL SetCurrentFolderTo(const std::string& path) { return SetCurrentDirectoryW(Wide(path).c_str()); }

BOOL MoveReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}

// `path` opened as itself (platform/win32/open_as_itself.h).
OpenedPath OpenItself(const std::string& path, DWORD access, DWORD share, OpenDisposition disposition,
                      DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return OpenAsItself(Wide(path).c_str(), access, share, disposition, flags);
}

// A missing path is a missing drive when its drive letter names none.
bool DriveIsMissing(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char root[] = {path[0], ':', '\\', '\0'};
  return GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR;
}

// The A functions refuse a path of MAX_PATH characters or more as too long; the W ones look for
// it and find nothing. Either way the path is what the user must change.
bool IsTooLong(const std::string& path) { return Wide(path).size() >= MAX_PATH; }

ErrorReason ReasonOf(DWORD code, const std::string& path) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return IsTooLong(path) ? ErrorReason::PathTooLong : ErrorReason::NoSuchFile;
    case ERROR_PATH_NOT_FOUND:
      if (IsTooLong(path)) return ErrorReason::PathTooLong;
      [[fallthrough]];
    case ERROR_INVALID_DRIVE:
      return DriveIsMissing(path) ? ErrorReason::NoSuchDrive : ErrorReason::NoSuchFolder;
    case ERROR_ACCESS_DENIED:
      return ErrorReason::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ErrorReason::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorReason::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorReason::PathTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ErrorReason::BadName;
    case ERROR_WRITE_PROTECT:
      return ErrorReason::WriteProtected;
    case ERROR_NOT_READY:
      return ErrorReason::NotReady;
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ErrorReason::NoSuchNetworkPath;
    default:
      return ErrorReason::Unknown;
  }
}

Error IoError(const std::string& path, const std::string& what, FileAction action) {
  const DWORD code = GetLastError();
  return FileError(ErrorKind::Io, path + ": " + what + " (Windows error " + Decimal(code) + ")", path, action,
                   ReasonOf(code, path), code);
}

// Windows refuses to replace a file another program holds open with "access denied"; whether that
// is what happened shows in a sharing violation when the file is opened with every sharing allowed.
bool IsHeldOpen(const std::string& path) {
  HANDLE probe = CreateFileAt(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

DWORD AccessFor(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::WriteOnly:
      return GENERIC_WRITE;
    case FileOpenMode::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case FileOpenMode::ReadOnly:
      break;
  }
  return GENERIC_READ;
}

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::string path, int64_t size)
      : handle_(handle), path_(std::move(path)), size_(size) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  int64_t Size() const override { return size_; }
  int64_t Position() const override { return position_; }
  Status Seek(int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (position < 0 || !SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      return std::unexpected(IoError(path_, "cannot seek", FileAction::Read));
    }
    position_ = position;
    return {};
  }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    int32_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!ReadFile(handle_, static_cast<char*>(buffer) + done, static_cast<DWORD>(n - done), &got, nullptr)) {
        return std::unexpected(IoError(path_, "cannot read", FileAction::Read));
      }
      if (got == 0) break;
      done += static_cast<int32_t>(got);
    }
    position_ += done;
    return done;
  }
  // A handle of its own on the same file, with a file pointer of its own.
  std::unique_ptr<InputFile> OpenAnother() override {
    HANDLE again = ReOpenFile(handle_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32InputFile>(again, path_, size_);
  }

 private:
  HANDLE handle_;
  std::string path_;
  int64_t size_;
  int64_t position_ = 0;
};

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A write that puts fewer bytes without failing is how a full disk shows (Wine passes on the
  // short write of the host); it is told as the full disk it is, not as "error 0".
  Status Write(const void* data, int32_t n) override {
    DWORD put = 0;
    if (n <= 0) return {};
    if (!WriteFile(handle_, data, static_cast<DWORD>(n), &put, nullptr)) {
      return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
    }
    if (put != static_cast<DWORD>(n)) {
      SetLastError(ERROR_DISK_FULL);
      return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
    }
    return {};
  }
  Status WriteAt(int64_t offset, const void* data, int32_t n) override {
    LARGE_INTEGER at{}, end{}, here{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(handle_, here, &end, FILE_CURRENT) || !SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) {
      return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
    }
    Status put = Write(data, n);
    if (!SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN))
      return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
    return put;
  }
  Status Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle))
      return std::unexpected(IoError(path_, "cannot finish writing", FileAction::Write));
    return {};
  }
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
  std::string path_;
};

bool HasAttributes(const std::string& path, DWORD wanted) {
  DWORD attributes = AttributesAt(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & wanted) != 0;
}

bool IsNameTaken(DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

constexpr DWORD FolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;  // no FILE_SHARE_DELETE: see above

// A folder that is not there is a missing folder, whatever Windows calls it.
[[gnu::noinline]] Error FolderOpenError(const std::string& path) {
  Error error = IoError(path, "cannot open the folder", FileAction::Write);
  if (error.reason == ErrorReason::NoSuchFile) error.reason = ErrorReason::NoSuchFolder;
  return error;
}

// A link (Unsafe) or a file where a folder should be.
[[gnu::noinline]] Error NotAPlainFolder(const std::string& path, bool link) {
  if (link) {
    return FileError(ErrorKind::Unsafe, path + ": is a link, not followed", path, FileAction::Write,
                     ErrorReason::IsLink);
  }
  return FileError(ErrorKind::Io, path + ": is not a folder", path, FileAction::Write, ErrorReason::NoSuchFolder);
}

// The folder at `path` opened as itself (a link there is refused, never followed) and known to be
// a plain folder.
Result<HANDLE> OpenPlainFolder(const std::string& path) {
  const OpenedPath opened = OpenItself(path, FILE_READ_ATTRIBUTES, FolderShare, OpenDisposition::Existing);
  if (opened.as == OpenedAs::Failed) return std::unexpected(FolderOpenError(path));
  if (opened.as == OpenedAs::Itself && (opened.attributes & FILE_ATTRIBUTE_DIRECTORY)) return opened.handle;
  if (opened.as == OpenedAs::Itself) CloseHandle(opened.handle);
  return std::unexpected(NotAPlainFolder(path, opened.as == OpenedAs::Link));
}

// Removes what `path` names as itself, through its own handle: never a link's target (Wine deletes
// a host link's target by the link's name), never the link either. A folder goes only when empty.
Status RemoveItself(const std::string& path, const char* what) {
  const OpenedPath opened =
      OpenItself(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OpenDisposition::Existing);
  if (opened.as == OpenedAs::Link) return std::unexpected(NotAPlainFolder(path, true));
  if (opened.as == OpenedAs::Failed) return std::unexpected(IoError(path, what, FileAction::Write));
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool removed = SetFileInformationByHandle(opened.handle, FileDispositionInfo, &disposition, sizeof disposition);
  const DWORD code = GetLastError();
  CloseHandle(opened.handle);
  if (removed) return {};
  SetLastError(code);
  return std::unexpected(IoError(path, what, FileAction::Write));
}

// The file of `handle` (opened with DELETE access) moved over the file at the absolute path `to`,
// replacing it, as MoveFileExW would but without opening it again by its name. The room is that of
// every path the installer writes (atomic_file.cpp keeps them below MAX_PATH).
bool RenameByHandle(HANDLE handle, const std::string& to) {
  union {
    FILE_RENAME_INFO info;
    wchar_t room[sizeof(FILE_RENAME_INFO) / sizeof(wchar_t) + MAX_PATH];
  } rename{};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, to.data(), static_cast<int>(to.size()),
                                         rename.info.FileName, MAX_PATH);
  if (length <= 0 || length >= MAX_PATH) return false;
  rename.info.ReplaceIfExists = TRUE;
  rename.info.FileNameLength = static_cast<DWORD>(length) * sizeof(wchar_t);
  return SetFileInformationByHandle(handle, FileRenameInfo, &rename, sizeof rename) != 0;
}

// A read-only target is refused by name before the move (unless `lookForReadOnly` is false):
// Windows would refuse it with a bare "access denied", and Wine would replace it. With `handle`,
// the file open there is moved.
Status MoveOver(const std::string& from, const std::string& to, HANDLE handle = INVALID_HANDLE_VALUE,
                bool lookForReadOnly = true) {
  if (lookForReadOnly && HasAttributes(to, FILE_ATTRIBUTE_READONLY)) {
    return std::unexpected(
        FileError(ErrorKind::Io, to + ": is read-only, not replaced", to, FileAction::Write, ErrorReason::ReadOnly));
  }
  if (handle == INVALID_HANDLE_VALUE ? !MoveReplacing(from, to) : !RenameByHandle(handle, to)) {
    Error error = IoError(to, "cannot rename " + from + " to it", FileAction::Write);
    if (error.reason == ErrorReason::AccessDenied && IsHeldOpen(to)) error.reason = ErrorReason::InUse;
    return std::unexpected(error);
  }
  return {};
}

// FILE_SHARE_DELETE: the uninstaller's copy in the temporary folder reads itself while the handle
// that deletes it at its end is open; a file renamed or deleted meanwhile still reads as it was
// until the handle closes. `itself`: a link is refused, nothing is read through it.
Result<std::unique_ptr<InputFile>> OpenForReading(const std::string& path, DWORD access, bool itself) {
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (itself) {
    const OpenedPath opened = OpenItself(path, access, share, OpenDisposition::Existing);
    if (opened.as == OpenedAs::Link) return std::unexpected(NotAPlainFolder(path, true));
    handle = opened.handle;
  } else {
    handle = CreateFileAt(path, access, share, OPEN_EXISTING);
  }
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(IoError(path, "cannot open", FileAction::Read));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    Error error = IoError(path, "cannot read the size", FileAction::Read);
    CloseHandle(handle);
    return std::unexpected(error);
  }
  const int64_t size = static_cast<int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  return std::make_unique<Win32InputFile>(handle, path, size);
}

class Win32Folder final : public Folder {
 public:
  // `made`: this run created the folder, so what is in it this run put there.
  Win32Folder(HANDLE handle, std::string path, bool made = false)
      : handle_(handle), path_(std::move(path)), made_(made) {}
  ~Win32Folder() override { CloseHandle(handle_); }
  const std::string& Path() const override { return path_; }

  // Opened first and created only when missing: most entries go into a folder an earlier one
  // made, and each attempt to create it again costs a query (under Wine a costly one).
  Result<std::unique_ptr<Folder>> OpenFolderBelow(const std::string& name) override {
    const std::string path = path_ + name;
    Result<HANDLE> handle = OpenPlainFolder(path);
    bool made = false;
    if (!handle && handle.error().reason == ErrorReason::NoSuchFolder) {
      made = CreateFolderAt(path) != 0;  // one made meanwhile by another is no error; the open below tells
      handle = OpenPlainFolder(path);
    }
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<Win32Folder>(*handle, path + '\\', made);
  }

  // CREATE_NEW never opens what is there: not another run's file, not a hard link to a file
  // elsewhere, not a link. FILE_SHARE_DELETE lets the interrupt clean-up remove it while open.
  Result<std::unique_ptr<OutputFile>> CreateExclusiveIn(const std::string& name, const std::string& shownAs) override {
    const std::string path = path_ + name;
    HANDLE handle = CreateFileAt(path, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE && IsNameTaken(GetLastError())) return std::unique_ptr<OutputFile>();
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(IoError(shownAs, "cannot create", FileAction::Write));
    if (RememberTemporary) RememberTemporary(path);
    return std::make_unique<Win32OutputFile>(handle, shownAs);
  }

  Status RenameIn(const std::string& from, const std::string& to) override {
    return MoveIn(from, to, INVALID_HANDLE_VALUE);
  }

  // Renamed while still open, then closed: the file is complete once its last write returned, and
  // it is not opened a second time by its name, as MoveFileExW does (under Wine three round trips
  // to its server for every file installed).
  Status CloseAndRenameIn(OutputFile& file, const std::string& from, const std::string& to) override {
    Status moved = MoveIn(from, to, static_cast<Win32OutputFile&>(file).Handle());
    Status closed = file.Close();
    return moved ? closed : moved;
  }

  Status RemoveIn(const std::string& name) override {
    const std::string path = path_ + name;
    if (Status removed = RemoveItself(path, "cannot remove"); !removed) return removed;
    if (ForgetTemporary) ForgetTemporary(path);
    return {};
  }

  bool IsLinkIn(const std::string& name) override { return HasAttributes(path_ + name, FILE_ATTRIBUTE_REPARSE_POINT); }

  Result<std::unique_ptr<Folder>> OpenExistingBelow(const std::string& name) override {
    const std::string path = path_ + name;
    if (AttributesAt(path) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) return std::unique_ptr<Folder>();
    Result<HANDLE> handle = OpenPlainFolder(path);
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<Win32Folder>(*handle, path + '\\');
  }

  // A link is opened as itself, and refused by what the handle shows.
  Result<std::unique_ptr<InputFile>> OpenReadIn(const std::string& name) override {
    return OpenForReading(path_ + name, GENERIC_READ, true);
  }

  // Windows removes a folder this way only when it is empty.
  Status RemoveFolderIn(const std::string& name) override {
    return RemoveItself(path_ + name, "cannot remove the folder");
  }

 private:
  static bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }
  // In a folder this run made no file is there to be read-only before this run writes it, and
  // the look for one would cost a read of the whole folder under Wine, once per file.
  Status MoveIn(const std::string& from, const std::string& to, HANDLE handle) {
    const std::string path = path_ + from;
    Status moved = MoveOver(path, path_ + to, handle, !made_);
    if (moved && ForgetTemporary) ForgetTemporary(path);
    return moved;
  }
  HANDLE handle_;
  std::string path_;
  bool made_;
};

class Win32FileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) override {
    return OpenForReading(path, AccessFor(CurrentFileOpenMode()), false);
  }

  // Emptied only once it is known to be the file at that name, not a link's target.
  Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) override {
    const OpenedPath opened = OpenItself(path, GENERIC_WRITE, 0, OpenDisposition::ExistingOrNew);
    if (opened.as == OpenedAs::Link)
      return std::unexpected(FileError(ErrorKind::Unsafe, path + ": is a link, not written", path, FileAction::Write,
                                       ErrorReason::IsLink));
    if (opened.as == OpenedAs::Failed || !SetEndOfFile(opened.handle)) {
      Error error = IoError(path, "cannot create", FileAction::Write);
      if (opened.as == OpenedAs::Itself) CloseHandle(opened.handle);
      return std::unexpected(error);
    }
    return std::make_unique<Win32OutputFile>(opened.handle, path);
  }

  bool FolderExists(const std::string& path) override { return HasAttributes(path, FILE_ATTRIBUTE_DIRECTORY); }
  bool CreateFolder(const std::string& path) override { return CreateFolderAt(path) != 0; }
  bool SetCurrentFolder(const std::string& path) override { return SetCurrentFolderTo(path) != 0; }

  Status Rename(const std::string& from, const std::string& to) override { return MoveOver(from, to); }
  Status Remove(const std::string& path) override { return RemoveItself(path, "cannot remove"); }
  bool IsLink(const std::string& path) override {
    std::string bare = path;
    while (bare.size() > 3 && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
    return HasAttributes(bare, FILE_ATTRIBUTE_REPARSE_POINT);
  }

  // The folder the caller chose may be reached through links; only what lies below it may not.
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    HANDLE handle = CreateFileAt(path, FILE_READ_ATTRIBUTES, FolderShare, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(FolderOpenError(path));
    return std::make_unique<Win32Folder>(handle, FolderPathFor(path));
  }

  // The process id and a counter keep names apart on this machine; the performance counter
  // and the tick count make them hard to guess ahead.
  uint64_t UniqueToken() override {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t noise = static_cast<uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ULL ^ GetTickCount();
    return (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ (static_cast<uint64_t>(++counter_) << 20) ^
           (noise >> 44);
  }

 private:
  uint32_t counter_ = 0;
};

// At namespace scope rather than a function-local static: no initialisation guard, which would
// bring the exception run time into the stub.
Win32FileSystem nativeFileSystem;

}  // namespace

FileSystem& NativeFileSystem() { return nativeFileSystem; }

}  // namespace szybki
