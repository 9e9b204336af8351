// Temporary file, close, rename; the temporary file removed on every failure.
#include "platform/atomic_file.h"

namespace szybki {

std::string TemporaryPathFor(const std::string& path) { return path + TemporarySuffix; }

namespace {

// Whatever went wrong with the temporary file went wrong with the file its user asked for.
Error AboutTarget(Error error, const std::string& path) {
  error.path = path;
  return error;
}

}  // namespace

Result<std::unique_ptr<OutputFile>> CreateTemporaryFor(FileSystem& fs, const std::string& path) {
  const std::string temporary = TemporaryPathFor(path);
  Result<std::unique_ptr<OutputFile>> file = fs.CreateOutputFile(temporary);
  if (!file) {
    (void)fs.Remove(temporary);  // a create that failed half-way may leave an empty file
    return std::unexpected(AboutTarget(std::move(file.error()), path));
  }
  return file;
}

Status FinishTemporary(FileSystem& fs, const std::string& path, OutputFile& temporary, Status written) {
  const std::string name = TemporaryPathFor(path);
  Status closed = temporary.Close();
  Status done = !written ? std::move(written) : std::move(closed);
  if (done) done = fs.Rename(name, path);
  if (!done) {
    (void)fs.Remove(name);
    return std::unexpected(AboutTarget(std::move(done.error()), path));
  }
  return done;
}

}  // namespace szybki
