// The folder walk: a fixed order over a SourceFolder, which on POSIX never follows a link to a folder.
#include "pack/dir_walk.h"

#include <algorithm>
#include <optional>

namespace szybki {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Takes a code point that is no surrogate, which NameToUtf8 has made sure of. The lead byte holds
// the top bits and each further byte six more: U+017C needs one extra byte, giving 0xC0 | 5 = 0xC5
// and then 0x80 | 0x3C = 0xBC.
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
    // A pair becomes one code point, and ++i steps over its low half: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    if (IsHighSurrogate(cp) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]))
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
    else if (IsHighSurrogate(cp) || IsLowSurrogate(cp))
      return std::nullopt;
    AppendUtf8(cp, out);
  }
  return out;
#else
  // The bytes pass unchecked, so on POSIX this never refuses a name and malformed UTF-8 travels on
  // in it.
  return name.native();
#endif
}

// Both forms are kept: utf8 for sorting and messages, name as the file system spelled it for
// opening the entry again.
struct Child {
  std::string utf8;
  fs::path name;
};

// The walk's state: what it has found so far.
struct Walker {
  // Shared with each SourceFile found, so the walked folder stays open for as long as one of them
  // lives.
  std::shared_ptr<const SourceFolder> root;
  fs::path rootPath;
  FolderListing listing;

  void Refuse(ErrorKind kind, const std::string& message) { listing.refused.push_back(Error{kind, message}); }
  // prefix is empty for the walked folder and otherwise ends with "\"; parts holds the same
  // folders as separate names. The two must stay in step.
  bool Walk(const SourceFolder& folder, const std::string& prefix, const std::vector<fs::path>& parts);
  void TakeChild(const SourceFolder& folder, const Child& child, const std::string& name, std::vector<fs::path> parts);
  void TakeFolder(const SourceFolder& folder, const Child& child, const std::string& name,
                  const std::vector<fs::path>& parts);
};

// Returns nothing only when the folder cannot be listed, with the refusal already recorded. A
// single bad name is recorded and skipped, and its siblings are kept.
std::optional<std::vector<Child>> SortedChildren(const SourceFolder& folder, const std::string& shown, Walker& walker) {
  auto names = folder.List(shown);
  if (!names) {
    walker.listing.refused.push_back(names.error());
    return std::nullopt;
  }
  std::vector<Child> children;
  for (fs::path& name : *names) {
    std::optional<std::string> utf8 = NameToUtf8(name);
    if (!utf8) {
      walker.Refuse(ErrorKind::Unsafe, shown + ": a name in this folder is not valid UTF-16");
      continue;
    }
    children.push_back({std::move(*utf8), std::move(name)});
  }
  // std::string compares its bytes as unsigned, so "Q" (0x51) comes before "a" (0x61) and
  // non-ASCII names come after both. Sorting the native names instead could give another order on
  // Windows, where they are UTF-16.
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.utf8 < b.utf8; });
  return children;
}

void Walker::TakeFolder(const SourceFolder& folder, const Child& child, const std::string& name,
                        const std::vector<fs::path>& parts) {
  auto below = folder.OpenFolder(child.name, name);
  if (!below) {
    listing.refused.push_back(below.error());
    return;
  }
  // Walk appends the empty sub-folders first, so the place is noted beforehand and the parent goes
  // in ahead of them: with Z\empty, at is 0, Walk adds "Z\empty", then "Z" is inserted at 0.
  const size_t at = listing.emptyFolders.size();
  if (!Walk(**below, name + "\\", parts))
    listing.emptyFolders.insert(listing.emptyFolders.begin() + static_cast<long>(at), name);
}

void Walker::TakeChild(const SourceFolder& folder, const Child& child, const std::string& name,
                       std::vector<fs::path> parts) {
  // parts is this call's own copy, so adding the child does not show in the parts its siblings
  // get.
  parts.push_back(child.name);
  const SourceEntry entry = folder.Look(child.name);
  switch (entry.kind) {
    case SourceKind::Folder:
      return TakeFolder(folder, child, name, parts);
    case SourceKind::File: {
      fs::path path = rootPath;
      // Must run before parts is moved into the SourceFile on the next line.
      for (const fs::path& part : parts) path /= part;
      listing.files.push_back({std::move(path), name, entry.size, root, std::move(parts)});
      return;
    }
    case SourceKind::LinkToFolder:
      return Refuse(ErrorKind::Unsafe, name +
                                           ": a symbolic link to a folder cannot be packed (it may loop back into "
                                           "itself): put a copy of the folder there, or remove the link");
    case SourceKind::DanglingLink:
      return Refuse(ErrorKind::Io, name + ": a symbolic link to \"" + entry.linkTarget +
                                       "\", which does not exist (a dangling link): remove it, or point it at a file");
    case SourceKind::Other:
      return Refuse(ErrorKind::Unsafe,
                    name + ": not a file or a folder (a device, pipe or socket), which cannot be packed");
    case SourceKind::Unreadable:
      break;
  }
  Refuse(ErrorKind::Io, name + ": cannot read it: " + entry.reason);
}

// True when anything was found below the folder.
bool Walker::Walk(const SourceFolder& folder, const std::string& prefix, const std::vector<fs::path>& parts) {
  // The name for messages has no closing separator: "a\b\" is shown as "a\b".
  const std::string shown = prefix.empty() ? Utf8FromPath(rootPath) : prefix.substr(0, prefix.size() - 1);
  // Refusals count as finds, so a folder holding only a refused entry is not reported as empty.
  // Empty sub-folders do not count, so a folder with nothing else is empty too.
  const size_t before = listing.files.size() + listing.refused.size();
  if (auto children = SortedChildren(folder, shown, *this)) {
    for (const Child& child : *children) TakeChild(folder, child, prefix + child.utf8, parts);
  }
  return listing.files.size() + listing.refused.size() > before;
}

}  // namespace

Result<FolderListing> WalkFolder(const fs::path& folder) {
  auto root = OpenSourceFolder(folder);
  if (!root) return Fail(ErrorKind::Io, Utf8FromPath(folder) + ": not a folder");
  Walker walker{std::shared_ptr<const SourceFolder>(std::move(*root)), folder, {}};
  // The result is dropped: a walked folder without files gives an empty listing and is not named
  // in its own emptyFolders.
  walker.Walk(*walker.root, "", {});
  return std::move(walker.listing);
}

// Goes down one folder at a time from the held root: for parts a, b, f it opens a, then b inside
// a, then the file f inside b.
Result<std::unique_ptr<InputFile>> OpenSourceFile(const SourceFile& file) {
  if (!file.root || file.parts.empty()) return Fail(ErrorKind::Io, file.name + ": not found by the walk");
  std::unique_ptr<SourceFolder> below;
  const SourceFolder* folder = file.root.get();
  std::string shown;
  for (size_t i = 0; i + 1 < file.parts.size(); ++i) {
    shown += (i ? "\\" : "") + Utf8FromPath(file.parts[i]);
    auto next = folder->OpenFolder(file.parts[i], shown);
    if (!next) return std::unexpected(next.error());
    // This frees the folder opened one step earlier, which is possible only now that the next one
    // has been opened from it. folder must be set again at once, as it still points to the freed
    // one.
    below = std::move(*next);
    folder = below.get();
  }
  return folder->OpenFile(file.parts.back(), file.name);
}

fs::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  // The u8string tells the path that the bytes are UTF-8; a plain string would be read in the
  // system's own narrow encoding.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(std::string(utf8));
#endif
}

std::string Utf8FromPath(const fs::path& path) { return NameToUtf8(path).value_or("?"); }

}  // namespace szybki
