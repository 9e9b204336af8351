// Exclusive temporary file, close, rename; only what this run created is ever removed.
#include "platform/atomic_file.h"

namespace szybki {
namespace {

// The rare ways of finding no temporary name: out of line, so the common path stays small.
[[gnu::noinline]] Error NoTemporaryName(const std::string& finalPath, ErrorReason reason, const char* why) {
  return FileError(ErrorKind::Io, finalPath + why, finalPath, FileAction::Write, reason);
}

// 16 hex digits, or 8 where a long path leaves no room on Windows; 0 when even 8 do not fit.
int TokenDigitsFor(const Folder& folder, const std::string& name) {
#ifdef _WIN32
  constexpr size_t MaxWindowsPath = 259;  // what the ANSI functions take: MAX_PATH less the terminating zero
  const size_t bare = folder.Path().size() + name.size() + 1 + sizeof TemporarySuffix - 1;
  if (bare + 16 <= MaxWindowsPath) return 16;
  return bare + 8 <= MaxWindowsPath ? 8 : 0;
#else
  (void)folder;
  (void)name;
  return 16;
#endif
}

}  // namespace

std::string TemporaryNameFor(const std::string& name, uint64_t token, int digits) {
  char middle[18] = ".";
  for (int i = digits; i > 0; --i, token >>= 4) middle[i] = "0123456789abcdef"[token & 0xF];
  return name + middle + TemporarySuffix;
}

Result<TemporaryFile> CreateTemporaryIn(FileSystem& fs, Folder& folder, const std::string& name) {
  const std::string finalPath = folder.Path() + name;
  const int digits = TokenDigitsFor(folder, name);
  if (digits == 0) {
    return std::unexpected(
        NoTemporaryName(finalPath, ErrorReason::PathTooLong, ": too long a path to write beside it"));
  }
  TemporaryFile t{nullptr, std::string(), name, finalPath};
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    t.name = TemporaryNameFor(name, fs.UniqueToken(), digits);
    Result<std::unique_ptr<OutputFile>> file = folder.CreateExclusiveIn(t.name, finalPath);
    if (!file) return std::unexpected(file.error());
    if (*file == nullptr) continue;  // someone else's name: never touched, another one tried
    t.file = std::move(*file);
    return t;
  }
  return std::unexpected(NoTemporaryName(finalPath, ErrorReason::Unknown, ": no temporary name is free beside it"));
}

Status FinishTemporary(Folder& folder, TemporaryFile& temporary, Status written) {
  Status closed = temporary.file->Close();
  Status done = !written ? std::move(written) : std::move(closed);
  if (done) done = folder.RenameIn(temporary.name, temporary.finalName);
  if (!done) {
    (void)folder.RemoveIn(temporary.name);
    done.error().path = temporary.finalPath;
  }
  return done;
}

Result<TemporaryFile> CreateUnnamedOrTemporaryIn(FileSystem& fs, Folder& folder, const std::string& name) {
  const std::string finalPath = folder.Path() + name;
  Result<std::unique_ptr<OutputFile>> unnamed = folder.CreateUnnamedIn(finalPath);
  if (unnamed && *unnamed) return TemporaryFile{std::move(*unnamed), std::string(), name, finalPath};
  return CreateTemporaryIn(fs, folder, name);
}

namespace {

// An unnamed file whose final name is taken: it gets a temporary name of its own, as a named
// temporary file would have had, so that replacing what is there goes through the same rename.
Status NameTemporarily(FileSystem& fs, Folder& folder, TemporaryFile& temporary) {
  const int digits = TokenDigitsFor(folder, temporary.finalName);
  for (int attempt = 0; digits > 0 && attempt < TemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryNameFor(temporary.finalName, fs.UniqueToken(), digits);
    Result<bool> named = folder.NameIn(*temporary.file, name, true);
    if (!named) return std::unexpected(named.error());
    if (*named) {
      temporary.name = name;
      return {};
    }
  }
  return std::unexpected(
      NoTemporaryName(temporary.finalPath, ErrorReason::Unknown, ": no temporary name is free beside it"));
}

}  // namespace

Status FinishUnnamedOrTemporary(FileSystem& fs, Folder& folder, TemporaryFile& temporary, Status written) {
  if (!temporary.name.empty()) return FinishTemporary(folder, temporary, std::move(written));
  Result<bool> named = written ? folder.NameIn(*temporary.file, temporary.finalName, false) : false;
  if (named && *named) {
    Status closed = temporary.file->Close();
    if (!closed) (void)folder.RemoveIn(temporary.finalName);  // the name this run gave it a moment ago
    if (!closed) closed.error().path = temporary.finalPath;
    return closed;
  }
  Status done = !written ? std::move(written) : !named ? std::unexpected(named.error()) : Status();
  if (done) done = NameTemporarily(fs, folder, temporary);
  if (done) return FinishTemporary(folder, temporary, {});
  (void)temporary.file->Close();  // unnamed, it is gone with its descriptor
  done.error().path = temporary.finalPath;
  return done;
}

Result<FolderAndName> OpenFolderOf(FileSystem& fs, const std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1]) && !(NativeSeparator == '\\' && path[cut - 1] == ':')) --cut;
  std::string name = path.substr(cut);
  if (name.empty() || name == "." || name == "..") return Fail(ErrorKind::Usage, path + ": is not a file name");
  Result<std::unique_ptr<Folder>> folder = fs.OpenFolder(cut == 0 ? std::string(".") : path.substr(0, cut));
  if (!folder) {
    folder.error().path = path;  // the file that was asked for: its folder is missing or refused
    return std::unexpected(folder.error());
  }
  return FolderAndName{std::move(*folder), std::move(name)};
}

}  // namespace szybki
