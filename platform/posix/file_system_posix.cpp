// The POSIX backend of FileSystem: plain file descriptors. Output files are opened with
// O_NOFOLLOW, so extraction never writes through a symbolic link placed where a file should be.
// A Folder is a descriptor: everything below it is reached with openat, mkdirat, renameat and
// unlinkat relative to it, so no path is resolved twice.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/file_system.h"
#include "platform/temporary_registry.h"

namespace szybki {
namespace {

ErrorReason ReasonOf(int code) {
  switch (code) {
    case ENOENT:
      return ErrorReason::NoSuchFile;
    case ENOTDIR:
      return ErrorReason::NoSuchFolder;
    case EACCES:
    case EPERM:
      return ErrorReason::AccessDenied;
    case EBUSY:
    case ETXTBSY:
      return ErrorReason::InUse;
    case ENOSPC:
    case EDQUOT:
      return ErrorReason::DiskFull;
    case ENAMETOOLONG:
      return ErrorReason::PathTooLong;
    case EROFS:
      return ErrorReason::WriteProtected;
    case ELOOP:
      return ErrorReason::IsLink;
    default:
      return ErrorReason::Unknown;
  }
}

// A file that cannot be created for want of its folder is a missing folder, not a missing file.
Error IoError(const std::string& path, const std::string& what, FileAction action) {
  const int code = errno;
  ErrorReason reason = ReasonOf(code);
  if (reason == ErrorReason::NoSuchFile && action == FileAction::Write) reason = ErrorReason::NoSuchFolder;
  return FileError(ErrorKind::Io, path + ": " + what + ": " + std::strerror(code), path, action, reason,
                   static_cast<uint32_t>(code));
}

int OpenFlagsFor(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::WriteOnly:
      return O_WRONLY;
    case FileOpenMode::ReadWrite:
      return O_RDWR;
    case FileOpenMode::ReadOnly:
      break;
  }
  return O_RDONLY;
}

// Reads through a buffer of its own, filled with pread at the file's position: the reader and
// verify take a record, a size prefix and a small block per entry, and a seek and a read each
// would cost a system call per few hundred bytes. The buffer takes 4 KiB after a jump and twice
// as much, up to 128 KiB, while the reads go on in order; a read of at least that much goes
// straight to the caller's memory. Seeking only moves the position. Without memory for the buffer
// every read goes straight to the file.
class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, std::string path, int64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  ~PosixInputFile() override { close(fd_); }
  int64_t Size() const override { return size_; }
  int64_t Position() const override { return position_; }
  Status Seek(int64_t position) override {
    if (position < 0) return std::unexpected(IoError(path_, "cannot seek", FileAction::Read));
    position_ = position;
    return {};
  }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    auto* to = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < n) {
      if (position_ >= bufferStart_ && position_ < bufferEnd_) {
        const auto take = static_cast<int32_t>(std::min<int64_t>(n - done, bufferEnd_ - position_));
        std::memcpy(to + done, buffer_.get() + (position_ - bufferStart_), static_cast<size_t>(take));
        done += take;
        position_ += take;
        continue;
      }
      // Reading on where the buffer ended is reading in order: take more ahead each time. A read
      // elsewhere (a thread taking entries by size, the pre-scan stepping over blocks) takes little.
      fill_ = position_ == bufferEnd_ && bufferEnd_ > 0 ? std::min(2 * fill_, BufferBytes) : FirstFill;
      const bool direct = n - done >= fill_ || !HasBuffer();
      Result<int32_t> got = direct ? ReadAt(to + done, n - done) : ReadAt(buffer_.get(), fill_);
      if (!got) return got;
      if (*got == 0) break;
      if (direct) {
        done += *got;
        position_ += *got;
      } else {
        bufferStart_ = position_;
        bufferEnd_ = position_ + *got;
      }
    }
    return done;
  }
  // Every read is a pread at the reader's own position, so a duplicate of the descriptor reads
  // independently of this one.
  std::unique_ptr<InputFile> OpenAnother() override {
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixInputFile>(fd, path_, size_);
  }

 private:
  static constexpr int32_t BufferBytes = 128 * 1024;
  static constexpr int32_t FirstFill = 4 * 1024;

  bool HasBuffer() {
    if (!buffer_ && !bufferFailed_) {
      buffer_.reset(new (std::nothrow) uint8_t[BufferBytes]);
      bufferFailed_ = !buffer_;
    }
    return buffer_ != nullptr;
  }
  // Up to n bytes at the position, fewer only at the end of the file.
  Result<int32_t> ReadAt(uint8_t* to, int32_t n) {
    int32_t done = 0;
    while (done < n) {
      ssize_t got = pread(fd_, to + done, static_cast<size_t>(n - done), static_cast<off_t>(position_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::unexpected(IoError(path_, "cannot read", FileAction::Read));
      if (got == 0) break;
      done += static_cast<int32_t>(got);
    }
    return done;
  }

  int fd_;
  std::string path_;
  int64_t size_;
  int64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  bool bufferFailed_ = false;
  int64_t bufferStart_ = 0;  // the file's bytes the buffer holds: [bufferStart_, bufferEnd_)
  int64_t bufferEnd_ = 0;
  int32_t fill_ = FirstFill;  // how much the buffer took last
};

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
  }
  Status Write(const void* data, int32_t n) override {
    int32_t done = 0;
    while (done < n) {
      ssize_t put = write(fd_, static_cast<const char*>(data) + done, static_cast<size_t>(n - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
      done += static_cast<int32_t>(put);
    }
    return {};
  }
  Status WriteAt(int64_t offset, const void* data, int32_t n) override {
    for (int32_t done = 0; done < n;) {
      ssize_t put = pwrite(fd_, static_cast<const char*>(data) + done, static_cast<size_t>(n - done), offset + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return std::unexpected(IoError(path_, "cannot write", FileAction::Write));
      done += static_cast<int32_t>(put);
    }
    return {};
  }
  int Descriptor() const { return fd_; }
  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && close(fd) != 0) return std::unexpected(IoError(path_, "cannot finish writing", FileAction::Write));
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

// A read-only file is not replaced, as on Windows: replacing it would be writing over it, which
// its mode forbids (and which the run as root would not notice).
bool IsReadOnlyFileAt(int folderFd, const char* name) {
  struct stat st {};
  return fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

Error ReadOnlyError(const std::string& path) {
  return FileError(ErrorKind::Io, path + ": is read-only, not replaced", path, FileAction::Write,
                   ErrorReason::ReadOnly);
}

Error LinkError(const std::string& path) {
  return FileError(ErrorKind::Unsafe, path + ": is a symbolic link, nothing is written through it", path,
                   FileAction::Write, ErrorReason::IsLink);
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The input of an opened descriptor, which must be a regular file; closed when it is not.
Result<std::unique_ptr<InputFile>> RegularFileInput(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(ErrorKind::Io, path + ": not a regular file");
  }
  return std::make_unique<PosixInputFile>(fd, path, static_cast<int64_t>(st.st_size));
}

// Tells the interrupt clean-up whether the file of a remembered name was created; errno kept.
void Created(int slot, bool created) {
  if (slot < 0) return;
  const int code = errno;
  TemporaryCreated(slot, created);
  errno = code;
}

class PosixFolder final : public Folder {
 public:
  PosixFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFolder() override { close(fd_); }
  const std::string& Path() const override { return path_; }

  Result<std::unique_ptr<Folder>> OpenFolderBelow(const std::string& name) override {
    const std::string path = path_ + name;
    if (mkdirat(fd_, name.c_str(), 0755) != 0 && errno != EEXIST)
      return std::unexpected(IoError(path, "cannot create the folder", FileAction::Write));
    int fd = openat(fd_, name.c_str(), FolderFlags | O_NOFOLLOW);
    // Linux answers ENOTDIR for a link with O_DIRECTORY, other systems ELOOP: ask what it is.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR) && IsLinkIn(name)) {
      return std::unexpected(LinkError(path));
    }
    if (fd < 0) return std::unexpected(IoError(path, "cannot open the folder", FileAction::Write));
    return std::make_unique<PosixFolder>(fd, path + '/');
  }

  // O_EXCL never opens what is there: not a file another run is writing, not a hard link to a
  // file elsewhere, not a FIFO (which would block the open), not a symbolic link.
  Result<std::unique_ptr<OutputFile>> CreateExclusiveIn(const std::string& name, const std::string& shownAs) override {
    const int slot = RememberTemporary ? RememberTemporary(fd_, name) : -1;
    int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    Created(slot, fd >= 0);
    if (fd < 0 && errno == EEXIST) return std::unique_ptr<OutputFile>();
    if (fd < 0) return std::unexpected(IoError(shownAs, "cannot create", FileAction::Write));
    return std::make_unique<PosixOutputFile>(fd, shownAs);
  }

  // O_TMPFILE makes the file in this folder's own file system, where linkat can name it. Where the
  // kernel or the file system has none (EOPNOTSUPP, EISDIR before Linux 3.11) this folder stops
  // asking; any other refusal is left to the named create, which reports it as on one thread.
  // Without /proc (a bare chroot) a process that may not link by descriptor could never name the
  // file: none is made unnamed there.
  bool MakesUnnamed() const override { return Nameable() && unnamed_.load(std::memory_order_relaxed); }
  Result<std::unique_ptr<OutputFile>> CreateUnnamedIn(const std::string& shownAs) override {
#ifdef O_TMPFILE
    if (MakesUnnamed()) {
      int fd = openat(fd_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
      if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, shownAs);
      if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unnamed_.store(false, std::memory_order_relaxed);
    }
#endif
    (void)shownAs;
    return std::unique_ptr<OutputFile>();
  }

  // linkat never replaces nor follows what is at the new name (EEXIST). By the descriptor itself
  // (AT_EMPTY_PATH) where the process may, else through /proc/self/fd, which names the same file.
  Result<bool> NameIn(OutputFile& unnamed, const std::string& name, bool temporary) override {
    const int fd = static_cast<PosixOutputFile&>(unnamed).Descriptor();
    const int slot = temporary && RememberTemporary ? RememberTemporary(fd_, name) : -1;
    int linked = -1;
    if (byDescriptor.load(std::memory_order_relaxed)) {
      linked = linkat(fd, "", fd_, name.c_str(), AT_EMPTY_PATH);
      if (linked != 0 && (errno == ENOENT || errno == EPERM)) byDescriptor.store(false, std::memory_order_relaxed);
    }
    if (linked != 0 && !byDescriptor.load(std::memory_order_relaxed)) {
      char self[40];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
      linked = linkat(AT_FDCWD, self, fd_, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    Created(slot, linked == 0);
    if (linked != 0 && errno == EEXIST) return false;
    if (linked != 0) return std::unexpected(IoError(path_ + name, "cannot create", FileAction::Write));
    return true;
  }

  Status RenameIn(const std::string& from, const std::string& to) override {
    if (IsReadOnlyFileAt(fd_, to.c_str())) return std::unexpected(ReadOnlyError(path_ + to));
    if (renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
      return std::unexpected(IoError(path_ + to, "cannot rename " + from + " to it", FileAction::Write));
    }
    if (ForgetTemporary) ForgetTemporary(fd_, from);
    return {};
  }

  Status RemoveIn(const std::string& name) override {
    if (unlinkat(fd_, name.c_str(), 0) != 0)
      return std::unexpected(IoError(path_ + name, "cannot remove", FileAction::Write));
    if (ForgetTemporary) ForgetTemporary(fd_, name);
    return {};
  }

  bool IsLinkIn(const std::string& name) override {
    struct stat st {};
    return fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }

  Result<std::unique_ptr<Folder>> OpenExistingBelow(const std::string& name) override {
    const std::string path = path_ + name;
    int fd = openat(fd_, name.c_str(), FolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) return std::unique_ptr<Folder>();
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR) && IsLinkIn(name)) return std::unexpected(LinkError(path));
    if (fd < 0) return std::unexpected(IoError(path, "cannot open the folder", FileAction::Read));
    return std::make_unique<PosixFolder>(fd, path + '/');
  }

  Result<std::unique_ptr<InputFile>> OpenReadIn(const std::string& name) override {
    const std::string path = path_ + name;
    int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) return std::unexpected(LinkError(path));
    if (fd < 0) return std::unexpected(IoError(path, "cannot open", FileAction::Read));
    return RegularFileInput(fd, path);
  }

  // unlinkat with AT_REMOVEDIR removes only an empty folder and never follows a link.
  Status RemoveFolderIn(const std::string& name) override {
    const std::string path = path_ + name;
    if (IsLinkIn(name)) return std::unexpected(LinkError(path));
    if (unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0)
      return std::unexpected(IoError(path, "cannot remove the folder", FileAction::Write));
    return {};
  }

 private:
  static bool Nameable() {
#ifdef O_TMPFILE
    static const bool nameable = access("/proc/self/fd", X_OK) == 0;
    return nameable;
#else
    return false;
#endif
  }
  // Whether linkat takes a descriptor itself here (it needs CAP_DAC_READ_SEARCH before Linux 6.10
  // or so): learnt once for the process.
  static inline std::atomic<bool> byDescriptor{true};

  int fd_;
  std::string path_;
  std::atomic<bool> unnamed_{true};
};

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) override {
    int fd = open(path.c_str(), OpenFlagsFor(CurrentFileOpenMode()) | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError(path, "cannot open", FileAction::Read));
    return RegularFileInput(fd, path);
  }

  Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) override {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ELOOP)
      return std::unexpected(FileError(ErrorKind::Unsafe, path + ": is a symbolic link, not written", path,
                                       FileAction::Write, ErrorReason::IsLink));
    if (fd < 0) return std::unexpected(IoError(path, "cannot create", FileAction::Write));
    return std::make_unique<PosixOutputFile>(fd, path);
  }

  bool FolderExists(const std::string& path) override {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool CreateFolder(const std::string& path) override { return mkdir(path.c_str(), 0755) == 0; }
  bool SetCurrentFolder(const std::string& path) override { return chdir(path.c_str()) == 0; }

  Status Rename(const std::string& from, const std::string& to) override {
    if (IsReadOnlyFileAt(AT_FDCWD, to.c_str())) return std::unexpected(ReadOnlyError(to));
    if (std::rename(from.c_str(), to.c_str()) != 0)
      return std::unexpected(IoError(to, "cannot rename " + from + " to it", FileAction::Write));
    return {};
  }
  Status Remove(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return std::unexpected(IoError(path, "cannot remove", FileAction::Write));
    return {};
  }
  bool IsLink(const std::string& path) override {
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();  // lstat of "link/" follows it
    struct stat st {};
    return lstat(bare.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    int fd = open(path.c_str(), FolderFlags);
    if (fd < 0) return std::unexpected(IoError(path, "cannot open the folder", FileAction::Write));
    return std::make_unique<PosixFolder>(fd, FolderPathFor(path));
  }

  // The process id and a counter keep names apart within this machine; random bits keep them
  // from being guessed ahead.
  uint64_t UniqueToken() override {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    const uint64_t count = counter_.fetch_add(1);
    return (static_cast<uint64_t>(static_cast<uint32_t>(getpid())) << 32) ^ (count << 20) ^ (Mix(random) >> 44);
  }

 private:
  std::atomic<uint64_t> counter_{0};
};

// At namespace scope rather than a function-local static: no initialisation guard, which would
// bring the exception run time into the stub.
PosixFileSystem nativeFileSystem;

}  // namespace

FileSystem& NativeFileSystem() { return nativeFileSystem; }

}  // namespace szybki
