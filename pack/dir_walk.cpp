// The folder walk over std::filesystem's error-code calls (the core does not use exceptions).
#include "pack/dir_walk.h"

#include <algorithm>
#include <optional>

namespace szybki {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Walks a folder's tree depth first into one FolderListing that every level of the recursion
// shares. WalkFolder checks the root and starts Walk, which has SortedChildren read and sort one
// folder and then gives each child to TakeChild. That records a file, records a refusal, or goes
// down again through TakeFolder. Names become UTF-8 before they are sorted, so the order does not
// hang on the platform's own encoding.
void AppendUtf8(char32_t cp, std::string& out) {
  // The count of bytes after the lead byte, each carrying six bits. U+20AC needs two: the lead is
  // 0xE0 | 0x2 = 0xE2, then come 0x82 and 0xAC.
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
    // A pair is one code point, and ++i steps over its low half: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600.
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

// The walk's state: what it has found so far.
struct Walker {
  FolderListing listing;

  void Refuse(ErrorKind kind, const std::string& message) { listing.refused.push_back(Error{kind, message}); }
  bool Walk(const fs::path& folder, const std::string& prefix);
  void TakeChild(const Child& child, const std::string& name);
  void TakeFolder(const fs::path& folder, const std::string& name);
  void RefuseUnreadable(const fs::path& path, const std::string& name, const std::error_code& error);
};

// Gives nullopt only after recording the refusal in walker, so Walk can pass over the folder
// without a message of its own.
std::optional<std::vector<Child>> SortedChildren(const fs::path& folder, const std::string& shown, Walker& walker) {
  std::error_code error;
  std::vector<Child> children;
  fs::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::optional<std::string> utf8 = NameToUtf8(it->path().filename());
    if (!utf8) {
      walker.Refuse(ErrorKind::Unsafe, shown + ": a name in this folder is not valid UTF-16");
      continue;
    }
    children.push_back({std::move(*utf8), it->path()});
  }
  // A failure part-way through also ends the loop, and the children read so far are dropped: a
  // folder is taken whole or refused.
  if (error) {
    walker.Refuse(ErrorKind::Io, shown + ": cannot list the folder: " + error.message());
    return std::nullopt;
  }
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.utf8 < b.utf8; });
  return children;
}

// A link whose target is missing reads as "no such file": say what it is instead.
void Walker::RefuseUnreadable(const fs::path& path, const std::string& name, const std::error_code& error) {
  std::error_code linkError;
  if (fs::is_symlink(fs::symlink_status(path, linkError)) && !linkError) {
    const std::string target = Utf8FromPath(fs::read_symlink(path, linkError));
    Refuse(ErrorKind::Io, name + ": a symbolic link to \"" + target +
                              "\", which does not exist (a dangling link): remove it, or point it at a file");
    return;
  }
  Refuse(ErrorKind::Io, name + ": cannot read it: " + error.message());
}

void Walker::TakeFolder(const fs::path& folder, const std::string& name) {
  // Walk appends the empty sub-folders before it is known whether this folder is empty too, so its
  // place is noted first. With only Z\empty inside Z, the inner name is added at 0 and Z is then
  // inserted ahead of it.
  const size_t at = listing.emptyFolders.size();
  if (!Walk(folder, name + "\\"))
    listing.emptyFolders.insert(listing.emptyFolders.begin() + static_cast<long>(at), name);
}

void Walker::TakeChild(const Child& child, const std::string& name) {
  std::error_code error;
  fs::file_status status = fs::status(child.path, error);
  if (error) {
    RefuseUnreadable(child.path, name, error);
    return;
  }
  if (fs::is_directory(status)) {
    // fs::status followed the link and reported its target, so only symlink_status can tell a
    // linked folder from a real one.
    if (fs::is_symlink(fs::symlink_status(child.path, error))) {
      Refuse(ErrorKind::Unsafe, name +
                                    ": a symbolic link to a folder cannot be packed (it may loop back into "
                                    "itself): put a copy of the folder there, or remove the link");
      return;
    }
    TakeFolder(child.path, name);
    return;
  }
  if (!fs::is_regular_file(status)) {
    Refuse(ErrorKind::Unsafe, name + ": not a file or a folder (a device, pipe or socket), which cannot be packed");
    return;
  }
  auto size = fs::file_size(child.path, error);
  if (error) {
    RefuseUnreadable(child.path, name, error);
    return;
  }
  listing.files.push_back({child.path, name, static_cast<int64_t>(size)});
}

// True when anything was found below the folder.
bool Walker::Walk(const fs::path& folder, const std::string& prefix) {
  const std::string shown = prefix.empty() ? Utf8FromPath(folder) : prefix.substr(0, prefix.size() - 1);
  // Refusals count as found: a folder holding nothing but a refused pipe is not reported as empty.
  const size_t before = listing.files.size() + listing.refused.size();
  if (auto children = SortedChildren(folder, shown, *this)) {
    for (const Child& child : *children) TakeChild(child, prefix + child.utf8);
  }
  return listing.files.size() + listing.refused.size() > before;
}

}  // namespace

Result<FolderListing> WalkFolder(const fs::path& folder) {
  std::error_code error;
  // This follows links, so the root itself may be a link to a folder, unlike the folders below it.
  if (!fs::is_directory(folder, error)) return Fail(ErrorKind::Io, Utf8FromPath(folder) + ": not a folder");
  Walker walker;
  walker.Walk(folder, "");
  return std::move(walker.listing);
}

fs::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  // The char8_t string makes the path read the bytes as UTF-8; a plain char string would be read
  // in the system's code page.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(std::string(utf8));
#endif
}

std::string Utf8FromPath(const fs::path& path) { return NameToUtf8(path).value_or("?"); }

}  // namespace szybki
