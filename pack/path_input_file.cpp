// InputFile over C stdio: _wfopen on Windows takes the UTF-16 path as it is.
#include "pack/path_input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace szybki {

namespace {

// Plain fseek takes a long, which is 32 bits on Windows, so offsets past 2 GiB need the 64-bit
// call there. Zero means success on both branches.
int SeekTo(FILE* file, int64_t position) {
#ifdef _WIN32
  return _fseeki64(file, position, SEEK_SET);
#else
  return fseeko(file, static_cast<off_t>(position), SEEK_SET);
#endif
}

// Owns the stream from construction to destruction. position_ mirrors the stream's own offset, so
// every operation that moves the stream must update it too.
class PathInputFile final : public InputFile {
 public:
  PathInputFile(FILE* file, int64_t size, std::string name) : file_(file), size_(size), name_(std::move(name)) {}
  ~PathInputFile() override { std::fclose(file_); }
  int64_t Size() const override { return size_; }
  int64_t Position() const override { return position_; }
  Status Seek(int64_t position) override {
    // A failed seek returns before position_ changes.
    if (position < 0 || SeekTo(file_, position) != 0) return Fail(ErrorKind::Io, name_ + ": cannot seek");
    position_ = position;
    return {};
  }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    // Zero or negative n reads nothing and returns 0; the guard also keeps a negative n from
    // becoming a huge size_t.
    size_t got = n > 0 ? std::fread(buffer, 1, static_cast<size_t>(n), file_) : 0;
    // A short count alone is just the end of the file; only ferror makes it a failure.
    if (got < static_cast<size_t>(n > 0 ? n : 0) && std::ferror(file_))
      return Fail(ErrorKind::Io, name_ + ": read failed");
    position_ += static_cast<int64_t>(got);
    return static_cast<int32_t>(got);
  }

 private:
  FILE* file_;
  int64_t size_;
  std::string name_;
  int64_t position_ = 0;
};

FILE* OpenNative(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

Result<std::unique_ptr<InputFile>> OpenPathForReading(const std::filesystem::path& path, const std::string& shownName) {
  FILE* file = OpenNative(path);
  if (!file) return Fail(ErrorKind::Io, shownName + ": cannot open: " + std::strerror(errno));
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) {
    // No PathInputFile owns the stream yet, so it must be closed by hand here.
    std::fclose(file);
    return Fail(ErrorKind::Io, shownName + ": cannot read its size: " + error.message());
  }
  return std::make_unique<PathInputFile>(file, static_cast<int64_t>(size), shownName);
}

}  // namespace szybki
