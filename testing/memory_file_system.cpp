// The in-memory file system of the tests: maps of files and folders keyed by normalised path.
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/path.h"

namespace szybki::testing {
namespace {

// Length of the root at the start of an absolute path ("/", "C:\", "\\server\share"); 0 when
// the path is relative.
size_t RootLength(const std::string& path) {
#ifdef _WIN32
  // "C:\a" gives 3, the separator included, while "C:a" does not match here because its third
  // character is no separator.
  if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) return 3;
  // This root ends at the share name, without a separator, unlike "C:\" and "/". Code that appends
  // a name to a root therefore has to look at the last character first.
  if (const std::optional<UncRoot> unc = ParseUncRoot(path)) return unc->shareEnd;
  return 0;
#else
  return !path.empty() && path[0] == '/' ? 1 : 0;
#endif
}

// Keys are compared as plain text, so a root typed as "C:/" must become "C:\" before it is looked
// up in roots_.
std::string NativeRoot(std::string root) {
  std::replace_if(root.begin(), root.end(), IsPathSeparator, NativeSeparator);
  return root;
}

// Every path the fake sees goes through here (the fuzz targets call it thousands of times per
// input), so each part is cut out whole rather than built a character at a time.
std::vector<std::string> Components(const std::string& path, size_t from) {
  std::vector<std::string> parts;
  size_t start = from;
  // The loop runs one step past the last character so that a final part with no separator after it
  // is cut out as well. "a//b/../c" gives "a" and "c": the empty part is dropped and ".." takes
  // "b" away.
  for (size_t i = from; i <= path.size(); ++i) {
    if (i < path.size() && !IsPathSeparator(path[i])) continue;
    const std::string_view part(path.data() + start, i - start);
    if (part == "..") {
      // A ".." with nothing before it is dropped, so a path cannot climb above its root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = i + 1;
  }
  return parts;
}

// The answer to a call that Call turned down. Some methods also return it for their own refusals,
// such as a negative seek or a write to a file that is gone.
Error Refused(const std::string& path) { return Error{ErrorKind::Io, path + ": refused (injected failure)"}; }

// An open file for reading. It holds its own copy of the bytes, taken at the open, so later
// writes, renames or removals in the file system do not change what it reads.
class MemoryInput final : public InputFile {
 public:
  MemoryInput(MemoryFileSystem& fs, std::vector<uint8_t> bytes, bool canRead)
      : fs_(fs), bytes_(std::move(bytes)), canRead_(canRead) {}
  // The destructor is where an input counts as closed, so Opens and Closes differ for as long as
  // one is still held.
  ~MemoryInput() override { fs_.Closed(); }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  int64_t Position() const override { return position_; }
  Status Seek(int64_t position) override {
    // Call comes first in the condition so that a seek to a negative position is logged and
    // counted too. A position past the end is accepted, and a read from there returns 0 bytes.
    if (!fs_.Call("Seek " + std::to_string(position)) || position < 0) return std::unexpected(Refused("seek"));
    position_ = position;
    return {};
  }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    // A file opened with FileOpenMode::WriteOnly opens normally and then refuses its reads.
    if (!fs_.Call("Read " + std::to_string(n)) || !canRead_) return std::unexpected(Refused("read"));
    // With 10 bytes, position 8 and n 4, this gives 2. At position 12 the difference is -2 and the
    // clamp makes it 0, which reports the end of the file and not an error.
    int64_t count = std::clamp<int64_t>(Size() - position_, 0, n);
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return static_cast<int32_t>(count);
  }

 private:
  MemoryFileSystem& fs_;
  std::vector<uint8_t> bytes_;
  bool canRead_;
  int64_t position_ = 0;
};

// An open file for writing. It keeps the path, not the bytes: each write looks the file up again
// in the file system, so what is written shows at once to File and to later opens.
class MemoryOutput final : public OutputFile {
 public:
  // `shownAs`: the name its errors give, the file it is to become.
  MemoryOutput(MemoryFileSystem& fs, std::string path, std::string shownAs = "")
      : fs_(fs), path_(std::move(path)), shown_(shownAs.empty() ? path_ : std::move(shownAs)) {}
  ~MemoryOutput() override {
    // An output dropped without Close still counts as closed, but nothing is logged and no failure
    // can be injected here.
    if (!closed_) fs_.Closed();
  }
  Status Write(const void* data, int32_t n) override {
    // Null when the file was removed or renamed after it was opened; the write is then refused,
    // though still logged and counted.
    std::vector<uint8_t>* file = fs_.MutableFile(path_);
    if (!fs_.Call("Write " + std::to_string(n)) || file == nullptr) return std::unexpected(Refused(shown_));
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With 4 bytes left and n 10, the first 4 are stored and the write then fails, leaving a
    // partly written file as a full disk does.
    const int64_t fits = std::min<int64_t>(n, fs_.SpaceLeft());
    file->insert(file->end(), bytes, bytes + fits);
    if (fits < n) return Fail(ErrorKind::Io, shown_ + ": cannot write: the disk is full");
    return {};
  }
  Status WriteAt(int64_t offset, const void* data, int32_t n) override {
    std::vector<uint8_t>* file = fs_.MutableFile(path_);
    if (!fs_.Call("WriteAt " + std::to_string(offset)) || file == nullptr) return std::unexpected(Refused(path_));
    if (offset < 0 || n < 0) return Fail(ErrorKind::Io, path_ + ": cannot write before the file's start");
    // Writing beyond the end fills the gap with zeros: a file of 4 bytes, written at offset 6 with
    // 2 bytes, grows to 8, and bytes 4 and 5 are 0.
    if (offset + n > static_cast<int64_t>(file->size())) file->resize(static_cast<size_t>(offset + n));
    std::memcpy(file->data() + offset, data, static_cast<size_t>(n));
    return {};
  }
  Status Close() override {
    if (closed_) return {};
    // Set before the call that may fail, so a refused Close still counts the file as closed
    // exactly once. Neither a second Close nor the destructor counts it again.
    closed_ = true;
    fs_.Closed();
    if (!fs_.Call("Close " + path_)) return std::unexpected(Refused(shown_));
    return {};
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  std::string shown_;
  bool closed_ = false;
};

}  // namespace

// A folder held by name. It has no state of its own beyond its path, so each method asks the file
// system afresh and notices when the folder has changed since it was opened. Folders are not part
// of the Opens and Closes counts.
class MemoryFolder final : public Folder {
 public:
  MemoryFolder(MemoryFileSystem& fs, std::string key)
      : fs_(fs), key_(std::move(key)), path_(IsPathSeparator(key_.back()) ? key_ : key_ + NativeSeparator) {}
  const std::string& Path() const override { return path_; }

  Result<std::unique_ptr<Folder>> OpenFolderBelow(const std::string& name) override {
    // The key is joined as text and not normalised, so the lookups below need name to be a plain
    // name without "." or ".." parts.
    const std::string key = path_ + name;
    if (!fs_.Call("OpenFolderBelow " + key)) return std::unexpected(Refused(key));
    if (fs_.links_.contains(key))
      return Fail(ErrorKind::Unsafe, key + ": is a symbolic link, nothing is written through it");
    // CreateFolder is a call of its own: opening a folder that is there makes one call, creating
    // it makes two, and either can be the one that fails. It also returns false when a file has
    // the name.
    if (!fs_.folders_.contains(key) && !fs_.CreateFolder(key))
      return Fail(ErrorKind::Io, key + ": cannot create the folder");
    return std::make_unique<MemoryFolder>(fs_, key);
  }

  Result<std::unique_ptr<OutputFile>> CreateExclusiveIn(const std::string& name, const std::string& shownAs) override {
    const std::string key = path_ + name;
    if (!fs_.Call("CreateExclusiveIn " + key)) return std::unexpected(Refused(shownAs));
    // A taken name is a success with a null pointer, not an error, so the caller can tell it from
    // a real failure and try another name. Callers must test the pointer as well as the result.
    if (fs_.files_.contains(key) || fs_.folders_.contains(key) || fs_.links_.contains(key))
      return std::unique_ptr<OutputFile>();
    // The folder may have been removed since this object was opened.
    if (!fs_.folders_.contains(key_) && !fs_.roots_.contains(key_))
      return Fail(ErrorKind::Io, shownAs + ": cannot create");
    // The reason names the file it is to become: the folder's state is the same for both names.
    if (std::string blocked = fs_.Blocked(key); !blocked.empty())
      return Fail(ErrorKind::Io, shownAs + blocked.substr(key.size()) + ", cannot create");
    // This creates the empty entry at once, which takes the name for later calls and gives
    // MutableFile something to find at the first write.
    fs_.files_[key].clear();
    ++fs_.opens_;
    return std::make_unique<MemoryOutput>(fs_, key, shownAs);
  }

  Status RenameIn(const std::string& from, const std::string& to) override {
    // Rename does the logging and the checks, so the log shows a "Rename" line with both full
    // paths. RemoveIn and IsLinkIn hand over in the same way.
    return fs_.Rename(path_ + from, path_ + to);
  }
  Status RemoveIn(const std::string& name) override { return fs_.Remove(path_ + name); }
  bool IsLinkIn(const std::string& name) override { return fs_.IsLink(path_ + name); }

  Result<std::unique_ptr<Folder>> OpenExistingBelow(const std::string& name) override {
    const std::string key = path_ + name;
    if (!fs_.Call("OpenExistingBelow " + key)) return std::unexpected(Refused(key));
    if (fs_.links_.contains(key)) return Fail(ErrorKind::Unsafe, key + ": is a symbolic link, not followed");
    if (fs_.files_.contains(key)) return Fail(ErrorKind::Io, key + ": is not a folder");
    // A missing folder is a null pointer with success, while a link or a file in its place is an
    // error.
    if (!fs_.folders_.contains(key)) return std::unique_ptr<Folder>();
    return std::make_unique<MemoryFolder>(fs_, key);
  }

  Result<std::unique_ptr<InputFile>> OpenReadIn(const std::string& name) override {
    const std::string key = path_ + name;
    // OpenRead knows nothing of links and would report one as a missing file, so the Unsafe error
    // has to be given before it is asked. Logging and counting are left to OpenRead.
    if (fs_.links_.contains(key)) return Fail(ErrorKind::Unsafe, key + ": is a symbolic link, not followed");
    return fs_.OpenRead(key);
  }

  Status RemoveFolderIn(const std::string& name) override {
    const std::string key = path_ + name;
    if (!fs_.Call("RemoveFolderIn " + key)) return std::unexpected(Refused(key));
    if (fs_.links_.contains(key)) return Fail(ErrorKind::Unsafe, key + ": is a symbolic link, not removed");
    if (!fs_.folders_.contains(key)) return Fail(ErrorKind::Io, key + ": cannot remove the folder: no such folder");
    // Only the folder's own key is erased below, so without this test its files and subfolders
    // would remain as entries with no parent.
    if (fs_.HoldsAnything(key)) return Fail(ErrorKind::Io, key + ": cannot remove the folder: it is not empty");
    if (std::string blocked = fs_.Blocked(key); !blocked.empty())
      return Fail(ErrorKind::Io, blocked + ", cannot remove the folder");
    fs_.folders_.erase(key);
    return {};
  }

 private:
  MemoryFileSystem& fs_;
  std::string key_;
  std::string path_;
};

MemoryFileSystem::MemoryFileSystem() {
#ifdef _WIN32
  current_ = "C:\\";
#else
  current_ = "/";
#endif
  // Roots are kept apart from folders_, which is why Folders() leaves them out and the existence
  // checks ask both sets.
  roots_.insert(current_);
}

// The parts are appended as they come, a ".." taking the last one off again (never the root):
// the same as joining Components, without a list of parts for every path looked up.
std::string MemoryFileSystem::Normalize(const std::string& path) const {
  // With "/" as the current folder this makes "//a"; the empty part is skipped below, so the
  // doubled separator does no harm. The root is then measured again, because the joined path has
  // one even where the given path had none.
  const std::string absolute = RootLength(path) == 0 ? current_ + NativeSeparator + path : path;
  const size_t rootLength = RootLength(absolute);
  std::string result = NativeRoot(absolute.substr(0, rootLength));
  const size_t rootEnd = result.size();
  size_t start = rootLength;
  for (size_t i = rootLength; i <= absolute.size(); ++i) {
    if (i < absolute.size() && !IsPathSeparator(absolute[i])) continue;
    const std::string_view part(absolute.data() + start, i - start);
    start = i + 1;
    if (part == "..") {
      // "/a/b" followed by ".." is cut at index 2, leaving "/a". For "/a" the cut would be 0,
      // inside the root of length 1, so the result goes back to "/".
      const size_t cut = result.size() > rootEnd ? result.find_last_of(NativeSeparator) : rootEnd;
      result.resize(cut == std::string::npos || cut < rootEnd ? rootEnd : cut);
    } else if (!part.empty() && part != ".") {
      // A separator is added after "/a" or a share name, but not after "/" or "C:\", which already
      // end in one.
      if (!result.empty() && !IsPathSeparator(result.back())) result += NativeSeparator;
      result += part;
    }
  }
  // Normalising a result again gives the same text, so the folder methods may pass finished keys
  // to the public methods.
  return result;
}

void MemoryFileSystem::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  std::string key = Normalize(path);
  size_t cut = key.find_last_of(NativeSeparator);
  // For "/a/b" the cut is 2 and "/a" is added with its parents. For "/a" the cut is 0, inside the
  // root, and there is no folder to add.
  if (cut != std::string::npos && cut >= RootLength(key)) AddFolder(key.substr(0, cut));
  files_[key] = std::move(bytes);
}

void MemoryFileSystem::AddFolder(const std::string& path) {
  std::string key = Normalize(path);
  size_t rootLength = RootLength(key);
  std::string built = key.substr(0, rootLength);
  // A path on another drive or share brings its own root along, so later parent checks under it
  // succeed.
  if (!folders_.contains(built)) roots_.insert(built);
  for (const std::string& part : Components(key, rootLength)) {
    if (!built.empty() && !IsPathSeparator(built.back())) built += NativeSeparator;
    built += part;
    // Each prefix is inserted as it grows: "/a/b" adds "/a" and then "/a/b". The set ignores those
    // already there.
    folders_.insert(built);
  }
}

void MemoryFileSystem::AddLink(const std::string& path) { links_.insert(Normalize(path)); }
void MemoryFileSystem::SetReadOnly(const std::string& path) { readOnly_.insert(Normalize(path)); }
void MemoryFileSystem::SetInUse(const std::string& path) { inUse_.insert(Normalize(path)); }

int64_t MemoryFileSystem::UsedSpace() const {
  int64_t used = 0;
  for (const auto& [name, bytes] : files_) used += static_cast<int64_t>(bytes.size());
  return used;
}

int64_t MemoryFileSystem::SpaceLeft() const {
  if (space_ < 0) return std::numeric_limits<int64_t>::max();
  // AddFile does not look at the limit, so the files can already exceed it: with a limit of 10 and
  // 14 bytes in use the answer is 0, not -4.
  return std::max<int64_t>(space_ - UsedSpace(), 0);
}

// Each reason begins with the path exactly as passed in; CreateExclusiveIn relies on that when it
// cuts the path off to put another name in front. The argument must be normalised, since it is
// compared as text.
std::string MemoryFileSystem::Blocked(const std::string& normalized) const {
  if (inUse_.contains(normalized)) return normalized + ": in use by another program";
  if (readOnly_.contains(normalized)) return normalized + ": access denied (read-only)";
  size_t cut = normalized.find_last_of(NativeSeparator);
  // For "/a" the cut is 0 and the maximum with the root length keeps "/", so a read-only root is
  // recognised. Only the immediate parent counts: a read-only "/a" does not block "/a/b/c".
  std::string parent = cut == std::string::npos ? "" : normalized.substr(0, std::max(cut, RootLength(normalized)));
  if (readOnly_.contains(parent)) return normalized + ": access denied (read-only folder)";
  return "";
}

bool MemoryFileSystem::HoldsAnything(const std::string& folder) const {
  // The separator at the end keeps "/a" from claiming "/ab" as its content.
  const std::string prefix = folder + NativeSeparator;
  auto below = [&](const auto& names) {
    // Names are sorted, so all that start with the prefix stand together from this position on,
    // and looking at the first one is enough.
    auto it = names.lower_bound(prefix);
    return it != names.end() && it->first.starts_with(prefix);
  };
  auto belowSet = [&](const std::set<std::string>& names) {
    auto it = names.lower_bound(prefix);
    return it != names.end() && it->starts_with(prefix);
  };
  return below(files_) || belowSet(folders_) || belowSet(links_);
}

bool MemoryFileSystem::HasFile(const std::string& path) const { return files_.contains(Normalize(path)); }

const std::vector<uint8_t>* MemoryFileSystem::File(const std::string& path) const {
  auto it = files_.find(Normalize(path));
  // The pointer leads to the stored bytes, not a copy: later writes show through it, and it
  // dangles once the file is removed or renamed.
  return it == files_.end() ? nullptr : &it->second;
}

std::vector<uint8_t>* MemoryFileSystem::MutableFile(const std::string& path) {
  // Unlike File, this takes the path as it is, so it must be a normalised key.
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

std::set<std::string> MemoryFileSystem::Files() const {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files_) names.insert(name);
  return names;
}

std::set<std::string> MemoryFileSystem::Folders() const { return folders_; }

std::vector<std::string> MemoryFileSystem::LogOf(const std::string& operation) const {
  std::vector<std::string> lines;
  for (const std::string& line : log_) {
    // The space keeps "Write" from also matching "WriteAt" lines. What is returned is the rest of
    // the line: "Write 2048" gives "2048".
    if (line.starts_with(operation + " ")) lines.push_back(line.substr(operation.size() + 1));
  }
  return lines;
}

bool MemoryFileSystem::Call(const std::string& line) {
  // Logged before the outcome is known, so the call that fails is in the log as well.
  log_.push_back(line);
  // failAt_ is an absolute call number. After 5 calls, FailAtCall(2) sets it to 7: call 6 passes,
  // call 7 fails and call 8 passes again. The count is at least 1 here, so 0 never matches.
  return ++calls_ != failAt_;
}

bool MemoryFileSystem::ParentExists(const std::string& normalized) const {
  size_t rootLength = RootLength(normalized);
  size_t cut = normalized.find_last_of(NativeSeparator);
  // A name directly below the root, such as "/a", has its last separator inside the root, so the
  // root itself must be known.
  if (cut == std::string::npos || cut < rootLength) return roots_.contains(normalized.substr(0, rootLength));
  std::string parent = normalized.substr(0, std::max(cut, rootLength));
  // A link passes for a folder here, so files can be created through a path that leads over one.
  return folders_.contains(parent) || roots_.contains(parent) || links_.contains(parent);
}

Result<std::unique_ptr<InputFile>> MemoryFileSystem::OpenRead(const std::string& path) {
  std::string key = Normalize(path);
  // Recorded ahead of the checks, so refused and failed opens appear in OpenReadModes too.
  openReadModes_.push_back(CurrentFileOpenMode());
  if (!Call("OpenRead " + key)) return std::unexpected(Refused(key));
  auto it = files_.find(key);
  if (it == files_.end()) {
    // A missing file gets an error with path, action and reason as separate fields, so a caller
    // can recognise it without reading the text.
    return std::unexpected(
        FileError(ErrorKind::Io, key + ": cannot open: no such file", key, FileAction::Read, ErrorReason::NoSuchFile));
  }
  if (inUse_.contains(key)) return Fail(ErrorKind::Io, key + ": cannot open: in use by another program");
  FileOpenMode mode = CurrentFileOpenMode();
  if (mode != FileOpenMode::ReadOnly && readOnly_.contains(key)) {
    return Fail(ErrorKind::Io, key + ": cannot open: access denied");
  }
  // Counted only when a file object is really handed out; its destructor gives the matching close.
  ++opens_;
  return std::make_unique<MemoryInput>(*this, it->second, mode != FileOpenMode::WriteOnly);
}

Result<std::unique_ptr<OutputFile>> MemoryFileSystem::CreateOutputFile(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("CreateOutputFile " + key)) return std::unexpected(Refused(key));
  if (links_.contains(key)) return Fail(ErrorKind::Unsafe, key + ": is a symbolic link, not written");
  if (folders_.contains(key) || roots_.contains(key) || !ParentExists(key))
    return Fail(ErrorKind::Io, key + ": cannot create");
  if (std::string blocked = Blocked(key); !blocked.empty()) return Fail(ErrorKind::Io, blocked + ", cannot create");
  // An existing file is emptied, but only after all the checks, so a refused create leaves its old
  // bytes in place.
  files_[key].clear();
  ++opens_;
  return std::make_unique<MemoryOutput>(*this, key);
}

bool MemoryFileSystem::FolderExists(const std::string& path) {
  std::string key = Normalize(path);
  // An injected failure looks the same as a missing folder, since a bool has no room for an error.
  if (!Call("FolderExists " + key)) return false;
  return folders_.contains(key) || roots_.contains(key) || links_.contains(key);
}

bool MemoryFileSystem::CreateFolder(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("CreateFolder " + key)) return false;
  // A folder that exists already is a false result too, so callers that do not mind must ask
  // FolderExists.
  if (folders_.contains(key) || roots_.contains(key) || files_.contains(key) || links_.contains(key)) return false;
  if (!ParentExists(key) || !Blocked(key).empty()) return false;
  folders_.insert(key);
  return true;
}

bool MemoryFileSystem::SetCurrentFolder(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("SetCurrentFolder " + key)) return false;
  if (!folders_.contains(key) && !roots_.contains(key) && !links_.contains(key)) return false;
  // Relative paths are resolved against this from now on; a failed change leaves the old folder in
  // force.
  current_ = key;
  return true;
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  std::string source = Normalize(from);
  std::string target = Normalize(to);
  if (!Call("Rename " + source + " " + target)) return std::unexpected(Refused(target));
  auto it = files_.find(source);
  // Only files can be renamed: a folder as source is not found in files_. An existing file at the
  // target is no obstacle and is replaced.
  if (it == files_.end() || !ParentExists(target) || folders_.contains(target)) {
    return Fail(ErrorKind::Io, target + ": cannot rename " + source + " to it");
  }
  // Both ends are tested, because a rename takes a name out of one folder and puts one into
  // another.
  for (const std::string& path : {source, target}) {
    if (std::string blocked = Blocked(path); !blocked.empty())
      return Fail(ErrorKind::Io, blocked + ", cannot rename " + source + " to " + target);
  }
  // The bytes are moved out before the erase destroys them, and the erase comes before the
  // insertion so that renaming a file to its own name does not delete it.
  std::vector<uint8_t> bytes = std::move(it->second);
  files_.erase(it);
  files_[target] = std::move(bytes);
  return {};
}

Status MemoryFileSystem::Remove(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("Remove " + key)) return std::unexpected(Refused(key));
  // Tested before existence, so a missing name in a read-only folder reports access denied and not
  // "no such file".
  if (std::string blocked = Blocked(key); !blocked.empty()) return Fail(ErrorKind::Io, blocked + ", cannot remove");
  if (files_.erase(key) == 0) return Fail(ErrorKind::Io, key + ": cannot remove: no such file");
  return {};
}

Result<std::unique_ptr<Folder>> MemoryFileSystem::OpenFolder(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("OpenFolder " + key)) return std::unexpected(Refused(key));
  // A link is accepted as the folder to open; it is links below an opened folder that are refused.
  if (!folders_.contains(key) && !roots_.contains(key) && !links_.contains(key)) {
    return Fail(ErrorKind::Io, key + ": cannot open the folder: no such folder");
  }
  return std::make_unique<MemoryFolder>(*this, key);
}

bool MemoryFileSystem::IsLink(const std::string& path) {
  std::string key = Normalize(path);
  if (!Call("IsLink " + key)) return false;
  return links_.contains(key);
}

}  // namespace szybki::testing
