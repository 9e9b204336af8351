// The folder walk over std::filesystem's error-code calls (the core does not use exceptions).
#include "pack/dir_walk.h"

#include <algorithm>
#include <optional>

namespace szybki {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
void AppendUtf8(char32_t cp, std::string& out) {
  int extra = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr uint8_t Lead[] = {0x00, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(Lead[extra] | (cp >> (6 * extra))));
  for (int k = extra - 1; k >= 0; --k) out.push_back(static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F)));
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
#endif

// UTF-16 on Windows, bytes on POSIX. Our own conversion: a lone surrogate is a refusal here,
// where the library's conversion would throw.
std::optional<std::string> NameToUtf8(const fs::path& name) {
#ifdef _WIN32
  const std::wstring& wide = name.native();
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    if (IsHighSurrogate(cp) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]))
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
    else if (IsHighSurrogate(cp) || IsLowSurrogate(cp))
      return std::nullopt;
    AppendUtf8(cp, out);
  }
  return out;
#else
  return name.native();
#endif
}

struct Child {
  std::string utf8;
  fs::path path;
};

Result<std::vector<Child>> SortedChildren(const fs::path& folder, const std::string& shown) {
  std::error_code error;
  std::vector<Child> children;
  fs::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::optional<std::string> utf8 = NameToUtf8(it->path().filename());
    if (!utf8) return Fail(ErrorKind::Unsafe, shown + ": a name in it is not valid UTF-16");
    children.push_back({std::move(*utf8), it->path()});
  }
  if (error) return Fail(ErrorKind::Io, shown + ": cannot list the folder: " + error.message());
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.utf8 < b.utf8; });
  return children;
}

Status Walk(const fs::path& folder, const std::string& prefix, std::vector<SourceFile>& files);

Status TakeChild(const Child& child, const std::string& name, std::vector<SourceFile>& files) {
  std::error_code error;
  fs::file_status status = fs::status(child.path, error);
  if (error) return Fail(ErrorKind::Io, name + ": " + error.message());
  if (fs::is_directory(status)) {
    if (fs::is_symlink(fs::symlink_status(child.path, error)))
      return Fail(ErrorKind::Unsafe, name + ": a symbolic link to a folder is not carried");
    return Walk(child.path, name + "\\", files);
  }
  if (!fs::is_regular_file(status)) return Fail(ErrorKind::Unsafe, name + ": not a regular file or folder");
  auto size = fs::file_size(child.path, error);
  if (error) return Fail(ErrorKind::Io, name + ": " + error.message());
  files.push_back({child.path, name, static_cast<int64_t>(size)});
  return {};
}

Status Walk(const fs::path& folder, const std::string& prefix, std::vector<SourceFile>& files) {
  auto children = SortedChildren(folder, prefix.empty() ? folder.string() : prefix);
  if (!children) return std::unexpected(children.error());
  for (const Child& child : *children) {
    if (auto taken = TakeChild(child, prefix + child.utf8, files); !taken) return taken;
  }
  return {};
}

}  // namespace

Result<std::vector<SourceFile>> WalkFolder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return Fail(ErrorKind::Io, folder.string() + ": not a folder");
  std::vector<SourceFile> files;
  if (auto walked = Walk(folder, "", files); !walked) return std::unexpected(walked.error());
  return files;
}

}  // namespace szybki
