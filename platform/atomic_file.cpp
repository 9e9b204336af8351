// Temporary file, close, rename; the temporary file removed on every failure.
#include "platform/atomic_file.h"

namespace szybki {

std::string TemporaryPathFor(const std::string& path) { return path + TemporarySuffix; }

namespace {

Status WriteAndClose(FileSystem& fs, const std::string& temporary,
                     const std::function<Status(OutputStream&)>& write) {
  auto file = fs.CreateFile(temporary);
  if (!file) return std::unexpected(file.error());
  Status written = write(**file);
  Status closed = (*file)->Close();
  if (!written) return written;
  return closed;
}

}  // namespace

Status WriteFileAtomically(FileSystem& fs, const std::string& path, const std::function<Status(OutputStream&)>& write) {
  const std::string temporary = TemporaryPathFor(path);
  Status done = WriteAndClose(fs, temporary, write);
  if (done) done = fs.Rename(temporary, path);
  if (!done) (void)fs.Remove(temporary);
  return done;
}

}  // namespace szybki
