// The source folder by path, over std::filesystem's error-code calls (the core does not use
// exceptions). Windows offers no openat: a folder is judged by its path as it is entered.
#include "pack/dir_walk.h"
#include "pack/path_input_file.h"
#include "pack/source_folder.h"

namespace szybki {

namespace fs = std::filesystem;

namespace {

// Keeps a path and no open handle, so every call looks the folder up afresh and sees whatever is
// there at that moment. A relative path stays relative: the working directory must not change
// during the walk.
class PathSourceFolder final : public SourceFolder {
 public:
  explicit PathSourceFolder(fs::path path) : path_(std::move(path)) {}

  Result<std::vector<fs::path>> List(const std::string& shown) const override {
    std::error_code error;
    std::vector<fs::path> names;
    fs::directory_iterator it(path_, error), end;
    // A failed step also ends the loop, so the error is checked afterwards and a partial list is
    // never returned.
    for (; !error && it != end; it.increment(error)) names.push_back(it->path().filename());
    if (error) return Fail(ErrorKind::Io, shown + ": cannot list the folder: " + error.message());
    return names;
  }

  SourceEntry Look(const fs::path& name) const override {
    const fs::path path = path_ / name;
    std::error_code error;
    // Asked first and without following, because the status call below describes the link's target
    // and reuses the error code. A link to a file thus comes out as File with the target's size.
    const bool link = fs::is_symlink(fs::symlink_status(path, error));
    const fs::file_status status = fs::status(path, error);
    if (error && link) return {SourceKind::DanglingLink, 0, Utf8FromPath(fs::read_symlink(path, error)), {}};
    if (error) return {SourceKind::Unreadable, 0, {}, error.message()};
    if (fs::is_directory(status)) return {link ? SourceKind::LinkToFolder : SourceKind::Folder, 0, {}, {}};
    if (!fs::is_regular_file(status)) return {SourceKind::Other, 0, {}, {}};
    const auto size = fs::file_size(path, error);
    if (error) return {SourceKind::Unreadable, 0, {}, error.message()};
    return {SourceKind::File, static_cast<int64_t>(size), {}, {}};
  }

  Result<std::unique_ptr<SourceFolder>> OpenFolder(const fs::path& name, const std::string& shown) const override {
    const fs::path path = path_ / name;
    std::error_code error;
    // Both tests are needed: is_directory follows links and would accept one leading to a folder.
    // It also gives false on an error, so a folder that has vanished is refused too.
    if (fs::is_symlink(fs::symlink_status(path, error)) || !fs::is_directory(path, error))
      return Fail(ErrorKind::Unsafe, shown +
                                         ": is no folder any more (a link or a file took its place while it was "
                                         "packed); nothing through it is read");
    return std::make_unique<PathSourceFolder>(path);
  }

  Result<std::unique_ptr<InputFile>> OpenFile(const fs::path& name, const std::string& shown) const override {
    return OpenPathForReading(path_ / name, shown);
  }

 private:
  fs::path path_;
};

}  // namespace

Result<std::unique_ptr<SourceFolder>> OpenSourceFolder(const fs::path& path) {
  std::error_code error;
  // A path that cannot be examined gives false as well and gets the same message, without the
  // system's reason.
  if (!fs::is_directory(path, error)) return Fail(ErrorKind::Io, Utf8FromPath(path) + ": not a folder");
  return std::make_unique<PathSourceFolder>(path);
}

}  // namespace szybki
