// Exclusive temporary file, close, rename; only what this run created is ever removed.
#include "platform/atomic_file.h"

namespace szybki {
namespace {

// Longest path the ANSI functions of Windows take (MAX_PATH less the terminating zero).
constexpr size_t MaxWindowsPath = 259;

// The backends name the file they were asked for; a person should read the file they asked for.
std::string NamingFinal(std::string message, const std::string& temporary, const std::string& finalName) {
  for (size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at + finalName.size())) {
    message.replace(at, temporary.size(), finalName);
  }
  return message;
}

Error NamingFinal(Error error, const TemporaryFile& t) {
  error.message = NamingFinal(std::move(error.message), t.name, t.finalName);
  return error;
}

// The temporary file as its writer sees it: errors name the final file.
class FinalNamedOutput final : public OutputFile {
 public:
  FinalNamedOutput(std::unique_ptr<OutputFile> file, std::string temporary, std::string finalName)
      : file_(std::move(file)), temporary_(std::move(temporary)), final_(std::move(finalName)) {}
  Status Write(const void* data, int32_t n) override { return Named(file_->Write(data, n)); }
  Status Close() override { return Named(file_->Close()); }

 private:
  Status Named(Status status) {
    if (!status) status.error().message = NamingFinal(std::move(status.error().message), temporary_, final_);
    return status;
  }
  std::unique_ptr<OutputFile> file_;
  std::string temporary_;
  std::string final_;
};

// 16 hex digits, or 8 where a long path leaves no room on Windows; 0 when even 8 do not fit.
int TokenDigitsFor(const Folder& folder, const std::string& name) {
#ifdef _WIN32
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
  static constexpr char hex[] = "0123456789abcdef";
  std::string text = name + '.';
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += hex[(token >> shift) & 0xF];
  return text + TemporarySuffix;
}

Result<TemporaryFile> CreateTemporaryIn(FileSystem& fs, Folder& folder, const std::string& name) {
  const std::string finalPath = folder.Path() + name;
  const int digits = TokenDigitsFor(folder, name);
  if (digits == 0) {
    return Fail(ErrorKind::Io, finalPath + ": the path is too long to write a temporary file beside it (" +
                                   std::to_string(finalPath.size()) + " characters)");
  }
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    TemporaryFile t{nullptr, TemporaryNameFor(name, fs.UniqueToken(), digits), name, finalPath};
    Result<std::unique_ptr<OutputFile>> file = folder.CreateExclusiveIn(t.name);
    if (!file) return std::unexpected(NamingFinal(file.error(), t));
    if (*file == nullptr) continue;  // someone else's name: never touched, another one tried
    t.file = std::make_unique<FinalNamedOutput>(std::move(*file), t.name, name);
    return t;
  }
  return Fail(ErrorKind::Io, finalPath + ": cannot create a temporary file beside it: " +
                                 std::to_string(TemporaryNameAttempts) + " names in a row were taken");
}

Status FinishTemporary(Folder& folder, TemporaryFile& temporary, Status written) {
  Status closed = temporary.file->Close();
  Status done = !written ? std::move(written) : std::move(closed);
  if (done) done = folder.RenameIn(temporary.name, temporary.finalName);
  if (!done) (void)folder.RemoveIn(temporary.name);
  return done;
}

Result<FolderAndName> OpenFolderOf(FileSystem& fs, const std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1]) && !(NativeSeparator == '\\' && path[cut - 1] == ':')) --cut;
  std::string name = path.substr(cut);
  if (name.empty() || name == "." || name == "..") return Fail(ErrorKind::Usage, path + ": is not a file name");
  Result<std::unique_ptr<Folder>> folder = fs.OpenFolder(cut == 0 ? std::string(".") : path.substr(0, cut));
  if (!folder) return std::unexpected(folder.error());
  return FolderAndName{std::move(*folder), std::move(name)};
}

}  // namespace szybki
