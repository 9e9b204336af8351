// The source folder over descriptors: openat from the folder's own descriptor, O_NOFOLLOW for
// every folder on the way, fstat of what was opened to decide what it is.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/source_folder.h"

namespace szybki {

namespace fs = std::filesystem;

namespace {

// Reads by pread at its own position, so files opened beside each other on several threads
// share nothing.
class DescriptorInputFile final : public InputFile {
 public:
  // Takes over the descriptor and closes it when destroyed. The size is the one measured at
  // opening and does not follow a file that changes later.
  DescriptorInputFile(int fd, int64_t size, std::string shown) : fd_(fd), size_(size), shown_(std::move(shown)) {}
  ~DescriptorInputFile() override { close(fd_); }
  int64_t Size() const override { return size_; }
  int64_t Position() const override { return position_; }
  // Only remembers the position. One past the end is accepted, and the next Read there returns 0.
  Status Seek(int64_t position) override {
    if (position < 0) return Fail(ErrorKind::Io, shown_ + ": cannot seek");
    position_ = position;
    return {};
  }
  // Reads on until `n` bytes are there or the file ends, so a count below `n` means the end: asked
  // for 10, with preads of 6 and 0, it returns 6. After an error the position stays behind the
  // bytes already read, though their count is not returned.
  Result<int32_t> Read(void* buffer, int32_t n) override {
    int32_t got = 0;
    while (got < n) {
      const ssize_t now =
          pread(fd_, static_cast<char*>(buffer) + got, static_cast<size_t>(n - got), static_cast<off_t>(position_));
      if (now < 0 && errno == EINTR) continue;
      if (now < 0) return Fail(ErrorKind::Io, shown_ + ": read failed: " + std::strerror(errno));
      if (now == 0) break;
      got += static_cast<int32_t>(now);
      position_ += now;
    }
    return got;
  }

 private:
  int fd_;
  int64_t size_;
  std::string shown_;
  int64_t position_ = 0;
};

// FIFOs, sockets and devices are Other, and so would be a link's own mode; Look therefore sorts
// links out before it asks.
SourceKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return SourceKind::Folder;
  if (S_ISREG(mode)) return SourceKind::File;
  return SourceKind::Other;
}

std::string LinkTargetAt(int folder, const char* name) {
  char target[4096];
  // readlinkat writes no terminator, so the string is built from the returned length. A target
  // longer than the buffer is cut at 4096 bytes.
  const ssize_t n = readlinkat(folder, name, target, sizeof target);
  return n < 0 ? std::string("?") : std::string(target, static_cast<size_t>(n));
}

// Owns one open folder and resolves names against its descriptor, so renaming the folder's path
// does not redirect it. A subfolder gets a descriptor of its own and may outlive its parent
// object.
class PosixSourceFolder final : public SourceFolder {
 public:
  explicit PosixSourceFolder(int fd) : fd_(fd) {}
  ~PosixSourceFolder() override { close(fd_); }

  Result<std::vector<fs::path>> List(const std::string& shown) const override {
    // closedir closes the descriptor that the listing was given, so it gets a duplicate and `fd_`
    // stays open for later calls.
    const int listed = dup(fd_);
    DIR* dir = listed < 0 ? nullptr : fdopendir(listed);
    if (!dir) {
      if (listed >= 0) close(listed);
      return Fail(ErrorKind::Io, shown + ": cannot list the folder: " + std::strerror(errno));
    }
    rewinddir(dir);  // the duplicate shares its position with every earlier listing
    std::vector<fs::path> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared first and saved before closedir can change it.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
    }
    const int error = errno;
    closedir(dir);
    if (error != 0) return Fail(ErrorKind::Io, shown + ": cannot list the folder: " + std::strerror(error));
    return names;
  }

  // Looks at the name itself first and follows it only when it is a link. A link to a regular file
  // comes back as File with the target's size, a link to a folder as LinkToFolder.
  SourceEntry Look(const fs::path& name) const override {
    struct stat st {};
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return {SourceKind::Unreadable, 0, {}, std::strerror(errno)};
    if (!S_ISLNK(st.st_mode)) return {KindOf(st.st_mode), static_cast<int64_t>(st.st_size), {}, {}};
    if (fstatat(fd_, name.c_str(), &st, 0) != 0) {
      // The target is missing, lies behind something that is no folder, or the links run in a
      // circle. Other errors, such as a denied permission, leave open whether there is a target.
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
        return {SourceKind::DanglingLink, 0, LinkTargetAt(fd_, name.c_str()), {}};
      return {SourceKind::Unreadable, 0, {}, std::strerror(errno)};
    }
    const SourceKind kind = KindOf(st.st_mode);
    return {kind == SourceKind::Folder ? SourceKind::LinkToFolder : kind, static_cast<int64_t>(st.st_size), {}, {}};
  }

  Result<std::unique_ptr<SourceFolder>> OpenFolder(const fs::path& name, const std::string& shown) const override {
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<PosixSourceFolder>(fd);
    // Systems differ in which of the two they give for a link opened with both O_DIRECTORY and
    // O_NOFOLLOW.
    if (errno == ELOOP || errno == ENOTDIR)
      return Fail(ErrorKind::Unsafe, shown +
                                         ": is no folder any more (a symbolic link or a file took its place "
                                         "while it was packed); nothing through it is read");
    return Fail(ErrorKind::Io, shown + ": cannot open the folder: " + std::strerror(errno));
  }

  // O_NONBLOCK: a FIFO put in the file's place must not hold the open; it is refused below.
  Result<std::unique_ptr<InputFile>> OpenFile(const fs::path& name, const std::string& shown) const override {
    // Links are followed here, in keeping with Look, which reports a linked file as File. O_NOCTTY
    // keeps a terminal device from becoming the process's controlling terminal.
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(ErrorKind::Io, shown + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    // Asks the open descriptor, not the name, so the file that is judged is the very one that will
    // be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return Fail(ErrorKind::Unsafe, shown +
                                         ": is no file any more (something else took its place while it was "
                                         "packed)");
    }
    return std::make_unique<DescriptorInputFile>(fd, static_cast<int64_t>(st.st_size), shown);
  }

 private:
  int fd_;
};

}  // namespace

// The starting folder may itself be reached through a link, since O_NOFOLLOW is left out here;
// OpenFolder refuses links for the folders below it.
Result<std::unique_ptr<SourceFolder>> OpenSourceFolder(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(ErrorKind::Io, path.string() + ": not a folder");
  return std::make_unique<PosixSourceFolder>(fd);
}

}  // namespace szybki
