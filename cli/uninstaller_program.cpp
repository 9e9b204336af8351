/*
 * Produces the bytes of the uninstaller an installer carries. ChooseUninstaller copies the
 * embedded program, applies identity and icon and sets the checksum; the result is returned as it
 * is, signed by the command, or used as the reference for a ready image. Both signed routes end in
 * Checked, which compares against those same bytes, so every setting must be applied before it. A
 * given image takes precedence: the signing command is then not run.
 */
#include "cli/uninstaller_program.h"

#include <algorithm>
#include <string_view>

#include "cli/embedded_stub.h"
#include "cli/sign_command.h"
#include "format/installer_settings.h"
#include "format/uninstaller_image.h"
#include "pack/pe_image.h"
#include "pack/version_resource.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace szybki::cli {
namespace {

Result<std::vector<uint8_t>> ReadProgram(const std::string& path) {
  return ReadFileUpTo(path, MaxUninstallerImage, "an uninstaller");
}

}  // namespace

Result<std::vector<uint8_t>> ReadFileUpTo(const std::string& path, size_t limit, const std::string& what) {
  auto file = NativeFileSystem().OpenRead(path);
  if (!file) return std::unexpected(file.error());
  // The size is checked before the buffer is allocated, so an oversized file costs no memory. Read
  // counts in int32_t, so `limit` has to stay within that range.
  if ((*file)->Size() > static_cast<int64_t>(limit))
    return Fail(ErrorKind::Unsupported, path + ": " + std::to_string((*file)->Size()) + " bytes, too large for " +
                                            what + " (at most " + std::to_string(limit) + ")");
  std::vector<uint8_t> bytes(static_cast<size_t>((*file)->Size()));
  auto got = (*file)->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!got) return std::unexpected(got.error());
  // A single read must deliver the whole file; a shorter one is an error and is not retried.
  if (*got != static_cast<int32_t>(bytes.size())) return Fail(ErrorKind::Io, path + ": read cut short");
  return bytes;
}

namespace {

// Ours, of any version or settings: its version resource names it, in UTF-16 (app/res/uninstaller.rc.in).
bool IsSzybkiUninstaller(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> name;
  // Each ASCII character becomes its UTF-16 little-endian pair: "sz" gives 73 00 7A 00.
  for (char c : std::string_view("szybki-uninstaller")) name.insert(name.end(), {static_cast<uint8_t>(c), 0});
  return std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) != bytes.end();
}

// The image, signed or not, is our uninstaller as built, its checksum then made right (it lies
// outside what a signature covers).
Result<std::vector<uint8_t>> Checked(std::vector<uint8_t> image, const std::vector<uint8_t>& ours,
                                     const std::string& what, const std::string& whyNotOurs,
                                     const std::string& whyNotThis) {
  // The comparison alone decides acceptance. The name search below only picks the message for a
  // refused image: another build or other settings, or no uninstaller of ours at all.
  Result<bool> same = SameProgramUnsigned(image, ours, what);
  if (!same) return std::unexpected(same.error());
  if (!*same) {
    return Fail(ErrorKind::Unsupported, what + ": " + (IsSzybkiUninstaller(image) ? whyNotThis : whyNotOurs));
  }
  if (Status sum = SetPeChecksum(image, what); !sum) return std::unexpected(sum.error());
  return image;
}

// Signs a copy of `ours` written under a temporary name in `folder`, and reads it back.
Result<std::vector<uint8_t>> Signed(const std::vector<uint8_t>& ours, const UninstallerChoice& choice) {
  FileSystem& fs = NativeFileSystem();
  Result<std::unique_ptr<Folder>> folder = fs.OpenFolder(choice.workFolder);
  if (!folder) return std::unexpected(folder.error());
  Result<TemporaryFile> copy = CreateTemporaryIn(fs, **folder, UninstallerName);
  if (!copy) return std::unexpected(copy.error());
  // The name is appended without a separator, so Path() has to end in one.
  const std::string path = (*folder)->Path() + copy->name;
  Status done = copy->file->Write(ours.data(), static_cast<int32_t>(ours.size()));
  // Closed before the command runs, because the command opens the file itself by its path, and an
  // open handle can block that on Windows. Each step runs only if the one before succeeded.
  if (done) done = copy->file->Close();
  if (done) done = RunSignCommand(choice.signWith, path);
  // The outcome is held, not returned at once, so that the close and the removal below also run
  // after a failure. That close matters when the write failed and the earlier one was skipped.
  // Reading by path also finds the result if the command replaced the file instead of changing it
  // in place.
  Result<std::vector<uint8_t>> bytes =
      done ? ReadProgram(path) : Result<std::vector<uint8_t>>(std::unexpected(done.error()));
  (void)copy->file->Close();
  (void)(*folder)->RemoveIn(copy->name);
  if (!bytes) return bytes;
  // signWith[0] exists because ChooseUninstaller calls this function only when signWith is not
  // empty.
  return Checked(std::move(*bytes), ours, "the uninstaller signed by " + choice.signWith[0],
                 "the signing command left no uninstaller of ours",
                 "the signing command changed the uninstaller beyond adding its signature");
}

}  // namespace

Result<std::vector<uint8_t>> ChooseUninstaller(const UninstallerChoice& choice) {
  std::span<const uint8_t> embedded = EmbeddedUninstaller();
  if (embedded.empty()) return Fail(ErrorKind::Usage, "this szybki was built without the uninstaller");
  // The embedded bytes are read-only, so the changes below go into a copy.
  std::vector<uint8_t> ours(embedded.begin(), embedded.end());
  if (choice.identity) {
    Result<std::vector<uint8_t>> named = WithProgramIdentity(ours, *choice.identity, ProgramRole::Uninstaller);
    if (!named) return named;
    ours = std::move(*named);
  }
  if (!choice.icon.empty()) {
    Result<std::vector<uint8_t>> withIcon = WithProgramIcon(ours, choice.icon, MaxUninstallerImage, "--icon");
    if (!withIcon) return withIcon;
    ours = std::move(*withIcon);
  }
  // Comes after identity and icon, since a later change to the bytes would make the checksum
  // wrong, and before signing, so the command receives a finished program.
  if (Status sum = SetPeChecksum(ours, "the built-in uninstaller"); !sum) return std::unexpected(sum.error());
  if (!choice.image.empty()) {
    // The image must match `ours` as built from the current choice, so the identity and icon given
    // now have to be those it was exported with.
    Result<std::vector<uint8_t>> image = ReadProgram(choice.image);
    if (!image) return image;
    return Checked(std::move(*image), ours, choice.image,
                   "not a Szybki Instalator uninstaller; give the one --export-uninstaller wrote, once signed",
                   "a Szybki Instalator uninstaller, but not the one of these settings and this szybki; export it "
                   "again with --export-uninstaller and sign that");
  }
  if (!choice.signWith.empty()) return Signed(ours, choice);
  return ours;
}

// The size is passed on as int32_t, so `bytes` must stay below 2 GiB.
Status WriteProgram(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFileAtomically(NativeFileSystem(), path, [&](OutputStream& out) {
    return out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  });
}

}  // namespace szybki::cli
