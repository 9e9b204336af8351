// The Win32 backend of FileSystem: the ANSI functions, so paths stay in the ANSI code page as the
// archive stores them, or the W functions for UTF-8 paths (CurrentPathEncoding). A reparse point
// (symbolic link, junction) is never written through.
#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

bool Utf8Paths() { return CurrentPathEncoding() == PathEncoding::Utf8; }

// Each path call in both encodings. A UTF-8 path that does not convert reaches the W function
// empty, which finds nothing.
HANDLE CreateFileAt(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  if (Utf8Paths()) return CreateFileW(WidenUtf8(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD AttributesAt(const std::string& path) {
  return Utf8Paths() ? GetFileAttributesW(WidenUtf8(path).c_str()) : GetFileAttributesA(path.c_str());
}

BOOL CreateFolderAt(const std::string& path) {
  return Utf8Paths() ? CreateDirectoryW(WidenUtf8(path).c_str(), nullptr) : CreateDirectoryA(path.c_str(), nullptr);
}

BOOL SetCurrentFolderTo(const std::string& path) {
  return Utf8Paths() ? SetCurrentDirectoryW(WidenUtf8(path).c_str()) : SetCurrentDirectoryA(path.c_str());
}

BOOL MoveReplacing(const std::string& from, const std::string& to) {
  if (Utf8Paths()) return MoveFileExW(WidenUtf8(from).c_str(), WidenUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING);
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
}

BOOL DeleteAt(const std::string& path) {
  return Utf8Paths() ? DeleteFileW(WidenUtf8(path).c_str()) : DeleteFileA(path.c_str());
}

// A missing path is a missing drive when its drive letter names none.
bool DriveIsMissing(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char root[] = {path[0], ':', '\\', '\0'};
  return GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR;
}

ErrorReason ReasonOf(DWORD code, const std::string& path) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return ErrorReason::NoSuchFile;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return DriveIsMissing(path) ? ErrorReason::NoSuchDrive : ErrorReason::NoSuchFolder;
    case ERROR_ACCESS_DENIED: return ErrorReason::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorReason::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorReason::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE: return ErrorReason::PathTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return ErrorReason::BadName;
    case ERROR_WRITE_PROTECT: return ErrorReason::WriteProtected;
    case ERROR_NOT_READY: return ErrorReason::NotReady;
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ErrorReason::NoSuchNetworkPath;
    default: return ErrorReason::Unknown;
  }
}

Error IoError(const std::string& path, const std::string& what, FileAction action) {
  const DWORD code = GetLastError();
  return FileError(ErrorKind::Io, path + ": " + what + " (Windows error " + std::to_string(code) + ")", path, action,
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
    case FileOpenMode::WriteOnly: return GENERIC_WRITE;
    case FileOpenMode::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    case FileOpenMode::ReadOnly: break;
  }
  return GENERIC_READ;
}

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::string path, int64_t size) : handle_(handle), path_(std::move(path)), size_(size) {}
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
  Status Write(const void* data, int32_t n) override {
    DWORD put = 0;
    if (n > 0 && (!WriteFile(handle_, data, static_cast<DWORD>(n), &put, nullptr) || put != static_cast<DWORD>(n))) {
      return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
    }
    return {};
  }
  Status Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) return std::unexpected(IoError(path_, "cannot finish writing", FileAction::Write));
    return {};
  }

 private:
  HANDLE handle_;
  std::string path_;
};

bool HasAttributes(const std::string& path, DWORD wanted) {
  DWORD attributes = AttributesAt(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & wanted) != 0;
}

class Win32FileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) override {
    HANDLE handle = CreateFileAt(path, AccessFor(CurrentFileOpenMode()), FILE_SHARE_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(IoError(path, "cannot open", FileAction::Read));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) {
      Error error = IoError(path, "cannot read the size", FileAction::Read);
      CloseHandle(handle);
      return std::unexpected(error);
    }
    return std::make_unique<Win32InputFile>(handle, path, size.QuadPart);
  }

  Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) override {
    if (IsLink(path)) return std::unexpected(FileError(ErrorKind::Unsafe, path + ": is a link, not written", path, FileAction::Write, ErrorReason::IsLink));
    HANDLE handle = CreateFileAt(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(IoError(path, "cannot create", FileAction::Write));
    return std::make_unique<Win32OutputFile>(handle, path);
  }

  bool FolderExists(const std::string& path) override { return HasAttributes(path, FILE_ATTRIBUTE_DIRECTORY); }
  bool CreateFolder(const std::string& path) override { return CreateFolderAt(path) != 0; }
  bool SetCurrentFolder(const std::string& path) override { return SetCurrentFolderTo(path) != 0; }

  // A read-only target is refused by name before the move: Windows would refuse it with a bare
  // "access denied", and Wine would replace it.
  Status Rename(const std::string& from, const std::string& to) override {
    if (HasAttributes(to, FILE_ATTRIBUTE_READONLY)) return std::unexpected(FileError(ErrorKind::Io, to + ": is read-only, not replaced", to, FileAction::Write, ErrorReason::ReadOnly));
    if (!MoveReplacing(from, to)) {
      Error error = IoError(to, "cannot rename " + from + " to it", FileAction::Write);
      if (error.reason == ErrorReason::AccessDenied && IsHeldOpen(to)) error.reason = ErrorReason::InUse;
      return std::unexpected(error);
    }
    return {};
  }
  Status Remove(const std::string& path) override {
    if (!DeleteAt(path)) return std::unexpected(IoError(path, "cannot remove", FileAction::Write));
    return {};
  }
  bool IsLink(const std::string& path) override {
    std::string bare = path;
    while (bare.size() > 3 && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
    return HasAttributes(bare, FILE_ATTRIBUTE_REPARSE_POINT);
  }
};

// At namespace scope rather than a function-local static: no initialisation guard, which would
// bring the exception run time into the stub.
Win32FileSystem nativeFileSystem;

}  // namespace

FileSystem& NativeFileSystem() { return nativeFileSystem; }

}  // namespace szybki
