// pack, to-lzh: building an installer from a folder or an LHA archive, and turning an installer's
// payload back into an LHA archive. Everything that can be checked is checked before any work:
// the output's name and folder, the stub, every file's name and size.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_text.h"
#include "cli/embedded_stub.h"
#include "cli/pack_options.h"
#include "cli/progress.h"
#include "cli/project_file.h"
#include "cli/sign_command.h"
#include "cli/uninstaller_program.h"
#include "format/codepage.h"
#include "format/payload_format.h"
#include "format/settings_record.h"
#include "pack/dir_walk.h"
#include "pack/entry_sources.h"
#include "pack/exclude_patterns.h"
#include "pack/installer_builder.h"
#include "pack/lha/lha_reader.h"
#include "pack/lha/lzh_export.h"
#include "pack/pe_image.h"
#include "pack/settings_options.h"
#include "pack/version_resource.h"
#include "platform/atomic_file.h"
#include "platform/bytes.h"
#include "platform/file_system.h"

namespace szybki::cli {

namespace {

namespace fs = std::filesystem;

// One run of pack: the options given, the project file's under them, each at its value.
struct PackRun {
  std::string folder;
  std::string fromLzh;
  std::string out;
  std::string stub;
  EncodeLevel level = EncodeLevel::Default;
  bool quiet = false;
  int codePage = DefaultCodePage;
  SettingsOptions settings;
  int threads = 0;  // 0: every hardware thread
  std::vector<std::string> exclude;
  // Signing and the program's identity.
  std::string sign;
  std::string exportUninstaller;
  std::string uninstallerImage;
  std::optional<std::string> copyright;
  std::string icon;
  bool fromProjectFile = false;
  // The options whose value came from the project file, as "--title", with where: "installer.toml:4".
  std::vector<std::pair<std::string, std::string>> fromFile;
};

// A refusal of a value the project file gave (the checks name the option, "--title ...") also
// says where the file gave it.
Error WhereFromFile(Error error, const PackRun& options) {
  for (const auto& [flag, where] : options.fromFile) {
    const std::string_view message = error.message;
    if (message.starts_with(flag) && message.size() > flag.size() &&
        (message[flag.size()] == ' ' || message[flag.size()] == ':'))
      return WithContext(std::move(error), where);
  }
  return error;
}

struct ToLzhOptions {
  std::string installer;
  std::string out;
  int codePage = DefaultCodePage;
};

// Wrong usage, found before any work: exit 2. The output replaces a file of that name, and only a
// file: a folder, a device, a FIFO or a socket there is a mistake, and so is a symbolic link. A
// link is neither written through (it may lead anywhere, /dev/stdout leads to a device) nor
// replaced (it is the user's, and replacing /dev/stdout as root breaks the machine).
void CheckOutputName(const std::string& out, const char* option) {
  if (out.empty()) throw CLI::ValidationError(option, "the output file's name is empty");
  const fs::path path = PathFromUtf8(out);
  std::error_code error;
  const fs::file_status found = fs::symlink_status(path, error);
  if (fs::is_symlink(found)) {
    const std::string target = Utf8FromPath(fs::read_symlink(path, error));
    throw CLI::ValidationError(option, out + " is a symbolic link (to " + target +
                                           "), which szybki neither writes through nor replaces; "
                                           "give the name of a file, or remove the link");
  }
  if (fs::is_directory(found))
    throw CLI::ValidationError(
        option, out + " is a folder; give the name of the file to write, such as " + Utf8FromPath(path / "setup.exe"));
  if (fs::exists(found) && !fs::is_regular_file(found))
    throw CLI::ValidationError(option, out + " is not a file (a device, pipe or socket); give the name of a file");
}

// On failure the reason stays in errno, and CheckOutputFolder puts it in its message, so no other
// call that may set errno should come between the two.
bool CanWriteIn(const fs::path& folder) {
#ifdef _WIN32
  return _waccess(folder.c_str(), 2) == 0;
#else
  return access(folder.c_str(), W_OK) == 0;
#endif
}

// The folder the output goes to must be there and writable; named as the folder, since the
// temporary file the output is first written as is no name the user gave.
Status CheckOutputFolder(const std::string& out) {
  fs::path folder = PathFromUtf8(out).parent_path();
  // A bare name such as setup.exe has an empty parent path, which means the current folder; the
  // file system calls below need it spelled out.
  if (folder.empty()) folder = ".";
  const std::string shown = Utf8FromPath(folder);
  const std::string name = Utf8FromPath(PathFromUtf8(out).filename());
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return Fail(ErrorKind::Io, shown + ": the folder to write " + name + " in does not exist");
  if (!fs::is_directory(status))
    return Fail(ErrorKind::Io, shown + ": not a folder, so " + name + " cannot be written in it");
  if (!CanWriteIn(folder))
    return Fail(ErrorKind::Io, shown + ": cannot write " + name + " in this folder: " + std::strerror(errno));
  return {};
}

// The stub starts the installer on Windows: it must be a 32-bit Windows program (a PE image for
// i386 that is not a DLL), or the "installer" would be a file no Windows runs.
Status CheckStubIsWin32Program(const std::vector<uint8_t>& stub, const std::string& path) {
  constexpr size_t PeOffsetField = 0x3C;
  constexpr uint16_t MachineI386 = 0x014C;
  constexpr uint16_t ExecutableImage = 0x0002;
  constexpr uint16_t Dll = 0x2000;
  const std::string advice = " --stub takes an installer stub such as szybki-stub.exe";
  // The size test comes first because the rest reads the bytes: the field at 0x3C is four bytes
  // long, so the file needs at least 64.
  if (stub.size() < PeOffsetField + 4 || stub[0] != 'M' || stub[1] != 'Z')
    return Fail(ErrorKind::Unsupported, path + ": not a Windows program (it does not start with \"MZ\");" + advice);
  const size_t pe = GetLe32(stub.data() + PeOffsetField);
  // Testing pe against the size first keeps the unsigned subtraction from wrapping. The 24 bytes
  // are the 4-byte signature and the 20-byte file header, so the reads at pe + 4 and pe + 22 stay
  // inside. In a file of 100 bytes a header at 76 passes and one at 77 is refused.
  if (pe > stub.size() || stub.size() - pe < 24 || std::memcmp(stub.data() + pe, "PE\0\0", 4) != 0)
    return Fail(ErrorKind::Unsupported,
                path + ": not a Windows program (no \"PE\" header where its start points);" + advice);
  const uint16_t machine = GetLe16(stub.data() + pe + 4);
  if (machine != MachineI386) {
    // A 16-bit value gives at most four hex digits, so "0x8664" and its terminator take seven of
    // the eight bytes.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", machine);
    return Fail(ErrorKind::Unsupported, path + ": a program for another machine (" + hex +
                                            "), not for 32-bit Windows (i386, 0x014C);" + advice);
  }
  // The executable bit must be set and the DLL bit clear: 0x0102 passes, 0x2102 is refused as a
  // DLL.
  const uint16_t characteristics = GetLe16(stub.data() + pe + 22);
  if ((characteristics & ExecutableImage) == 0 || (characteristics & Dll) != 0)
    return Fail(ErrorKind::Unsupported, path + ": a DLL or object file, not a program to run;" + advice);
  return {};
}

Result<std::vector<uint8_t>> ReadStubFile(const std::string& path) {
  auto file = NativeFileSystem().OpenRead(path);
  if (!file) return std::unexpected(file.error());
  // The size is checked before it sets the buffer's length and is narrowed to int32_t for Read.
  // The bytes are then read in one call, and a shorter count is an error, not a reason to read on.
  if (Status fits = CheckStubSize((*file)->Size()); !fits) return std::unexpected(WithContext(fits.error(), path));
  std::vector<uint8_t> bytes(static_cast<size_t>((*file)->Size()));
  auto got = (*file)->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!got) return std::unexpected(got.error());
  if (*got != static_cast<int32_t>(bytes.size())) return Fail(ErrorKind::Io, path + ": read cut short");
  if (Status program = CheckStubIsWin32Program(bytes, path); !program) return std::unexpected(program.error());
  return bytes;
}

// A stub named by the user wins over the embedded one and goes through the checks of ReadStubFile,
// while the embedded bytes are copied as they are. A build with no embedded stub gives a Usage
// error, so the command exits with 2, not 1.
Result<std::vector<uint8_t>> LoadStub(const std::string& path) {
  if (!path.empty()) return ReadStubFile(path);
  std::span<const uint8_t> embedded = EmbeddedStub();
  if (embedded.empty())
    return Fail(ErrorKind::Usage, "this szybki was built without an installer stub; give one with --stub FILE");
  return std::vector<uint8_t>(embedded.begin(), embedded.end());
}

// The exe given is matched to a packed file; without one the links start the default exe, which
// an installer with settings of its own may well not carry.
Status MatchExe(const PackRun& options, const EntryPlan& plan, InstallerSettings& settings) {
  std::vector<std::string> names;
  for (const auto& entry : plan) names.push_back(entry->Name());
  if (Status clash = RefuseUninstallerClash(settings, names); !clash) return clash;
  if (options.settings.exe) return MatchExeToEntry(settings, names);
  // Whether or not the installer carries settings, its links would start a file it does not install.
  InstallerSettings probe = settings;
  if (!MatchExeToEntry(probe, names) && !options.quiet)
    PrintWarning("the links start " + settings.exe + ", which is not among the packed files; name the program with " +
                 (options.fromProjectFile ? "exe in the project file or --exe" : "--exe"));
  return {};
}

// What the stub carries besides the payload, and what is done to the finished installer.
struct Carried {
  std::vector<uint8_t> uninstaller;
  std::vector<std::string> signWith;
};

// The installer signed under its temporary name, its header then checked: a signing tool that
// leaves a certificate table outside the file or a stale checksum is named.
InstallerExtras ExtrasOf(const Carried& carried) {
  InstallerExtras extras;
  extras.uninstaller = carried.uninstaller;
  if (carried.signWith.empty()) return extras;
  extras.beforeRename = [&carried](const std::string& path) -> Status {
    if (Status signedNow = RunSignCommand(carried.signWith, path); !signedNow) return signedNow;
    auto file = NativeFileSystem().OpenRead(path);
    if (!file) return std::unexpected(file.error());
    return CheckPeFile(**file, "the installer signed by " + carried.signWith[0]);
  };
  return extras;
}

Status Build(const PackRun& options, EntryPlan& plan, const std::vector<uint8_t>& stub, InstallerSettings settings,
             const Carried& carried, int excludedFiles = 0) {
  if (Status exe = MatchExe(options, plan, settings); !exe) return exe;
  std::error_code error;
  const SummaryNotes notes{fs::exists(PathFromUtf8(options.out), error), excludedFiles};
  PackProgress progress(ChooseProgressMode(options.quiet));
  Status built = BuildInstaller(
      NativeFileSystem(), options.out, stub, plan, [&](const BuildCounters& counters) { progress.Update(counters); },
      settings, options.threads, ExtrasOf(carried));
  if (!built) {
    progress.Abandon();
    return built;
  }
  progress.Finish(options.out, notes);
  return {};
}

// The result is a failure in every case, so callers return it directly; its kind, Unsupported,
// makes the command exit with 1.
Status RefuseNoFiles(const std::string& source, const char* why) {
  return Fail(ErrorKind::Unsupported,
              source + ": no files to pack (" + why + "); an installer must carry at least one file");
}

// Several problems found at once: each on its line, then how many.
Status CountedProblems(Error error) {
  // The count relies on one problem per line with no newline at the end: two newlines mean three
  // entries. A single problem keeps its message unchanged, without a total.
  const auto lines = std::count(error.message.begin(), error.message.end(), '\n') + 1;
  if (lines > 1) error.message += "\n" + std::to_string(lines) + " entries cannot be packed; nothing was written";
  return std::unexpected(std::move(error));
}

Status PackFromLzh(const PackRun& options, const std::vector<uint8_t>& stub, const InstallerSettings& settings,
                   const Carried& carried) {
  auto archive = NativeFileSystem().OpenRead(options.fromLzh);
  if (!archive) return std::unexpected(archive.error());
  auto members = ReadLhaArchive(**archive, options.fromLzh);
  if (!members) return std::unexpected(members.error());
  auto plan = PlanLhaArchive(**archive, options.fromLzh, *members, options.level);
  if (!plan) return CountedProblems(plan.error());
  if (plan->empty()) return RefuseNoFiles(options.fromLzh, "the archive has no file members");
  return Build(options, *plan, stub, settings, carried);
}

// An installer written into the folder it packs would carry the previous build of itself.
bool IsInside(const std::string& path, const std::string& folder) {
  std::error_code fileError, rootError;
  // weakly_canonical resolves the part of the path that exists and normalizes the rest, so an
  // output not yet written can be compared, and a symbolic link or ".." does not hide where it
  // lies.
  fs::path file = fs::weakly_canonical(PathFromUtf8(path), fileError);
  fs::path root = fs::weakly_canonical(PathFromUtf8(folder), rootError);
  if (fileError || rootError) return false;
  // Climbs from the output's folder towards the root, comparing whole paths. With root /a/b, the
  // file /a/b/out/setup.exe matches at the second step, while /a/bc/setup.exe does not match, as a
  // comparison of text prefixes would.
  for (fs::path at = file.parent_path(); !at.empty(); at = at.parent_path()) {
    if (at == root) return true;
    // The root folder is its own parent, so without this the loop would not end.
    if (at == at.parent_path()) break;
  }
  return false;
}

Status PackFolder(const PackRun& options, const std::vector<uint8_t>& stub, const InstallerSettings& settings,
                  const Carried& carried) {
  auto exclude = ExcludePatterns::Parse(options.exclude);
  if (!exclude) return std::unexpected(exclude.error());
  FolderPlanNotes notes;
  auto plan = PlanFolder(PathFromUtf8(options.folder), options.codePage, options.level, &notes, *exclude);
  if (!plan) return CountedProblems(plan.error());
  const std::vector<std::string>& emptyFolders = notes.emptyFolders;
  if (!options.quiet) {
    for (const std::string& folder : emptyFolders)
      PrintWarning(folder +
                   ": an empty folder, not carried (the installer has no folder entries; put a file in it to keep it)");
  }
  if (plan->empty()) {
    const char* why = notes.excludedFiles > 0 ? "exclude leaves none of its files"
                      : emptyFolders.empty()  ? "the folder is empty"
                                              : "only empty folders";
    return RefuseNoFiles(options.folder, why);
  }
  return Build(options, *plan, stub, settings, carried, notes.excludedFiles);
}

// Exclude picks among a folder's files; --uninstaller-image names what only an installer with the
// uninstaller carries. (The version and publisher name the installer's version resource as well.)
void WarnOfUnusedSettings(const PackRun& options) {
  if (options.quiet) return;
  if (!options.fromLzh.empty() && !options.exclude.empty())
    PrintWarning("--exclude is used only with a folder; every file member of " + options.fromLzh + " is carried");
  if (options.settings.uninstaller) return;
  if (!options.uninstallerImage.empty())
    PrintWarning("--uninstaller-image is used only with --uninstaller (the uninstaller the installer carries)");
}

constexpr size_t MaxIconFile = 4u << 20;

// With --icon, the built-in stub's icon is the program's, as many of its images as fit before the
// payload (and the settings, when there are any).
Result<std::vector<uint8_t>> WithIcon(const PackRun& options, std::vector<uint8_t> stub, bool withSettings) {
  if (!options.stub.empty() || options.icon.empty()) return stub;
  Result<std::vector<uint8_t>> icon = ReadFileUpTo(options.icon, MaxIconFile, "an icon");
  if (!icon) return std::unexpected(icon.error());
  return WithProgramIcon(stub, *icon, withSettings ? SettingsRecordOffset : PayloadOffset, options.icon);
}

// The program's texts for the version resources of the installer and the uninstaller it carries;
// none when no text is given (both keep their own).
Result<std::optional<ProgramIdentity>> IdentityFrom(const PackRun& options) {
  // The other texts have their rooms in the settings record; this one only the resource's.
  constexpr size_t MaxCopyright = 256;
  if (options.copyright && (options.copyright->empty() || options.copyright->size() > MaxCopyright ||
                            std::any_of(options.copyright->begin(), options.copyright->end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })))
    return Fail(ErrorKind::Usage, "--copyright: give a text of 1 to " + std::to_string(MaxCopyright) +
                                      " bytes without control characters");
  const SettingsOptions& given = options.settings;
  if (!given.title && !given.version && !given.publisher && !options.copyright) return std::nullopt;
  return ProgramIdentity{given.title.value_or(InstallerSettings{}.title), given.version.value_or(""),
                         given.publisher.value_or(""), options.copyright.value_or("")};
}

// With any of the program's texts given, the built-in stub's version resource names the program. A
// stub of the packager's own (--stub) keeps the resources it was built with.
Result<std::vector<uint8_t>> WithIdentity(const PackRun& options, std::vector<uint8_t> stub) {
  Result<std::optional<ProgramIdentity>> identity = IdentityFrom(options);
  if (!identity) return std::unexpected(identity.error());
  if (!options.stub.empty() || !*identity) return stub;
  return WithProgramIdentity(stub, **identity);
}

// The signing command's words, checked before any work (wrong usage); none without --sign.
std::vector<std::string> SignWords(const PackRun& options) {
  if (options.sign.empty()) return {};
  Result<std::vector<std::string>> words = SplitSignCommand(options.sign);
  if (!words) throw CLI::ValidationError("--sign", words.error().message);
  return *words;
}

// The uninstaller to carry, when the settings ask for one; written to --export-uninstaller too.
Result<std::vector<uint8_t>> UninstallerFor(const PackRun& options, const std::vector<std::string>& signWith,
                                            bool carried) {
  if (!carried && options.exportUninstaller.empty()) return std::vector<uint8_t>();
  const std::string written = options.exportUninstaller.empty() ? options.out : options.exportUninstaller;
  std::string folder = Utf8FromPath(PathFromUtf8(written).parent_path());
  UninstallerChoice choice{options.uninstallerImage,
                           options.uninstallerImage.empty() ? signWith : std::vector<std::string>(),
                           folder.empty() ? "." : folder,
                           {},
                           {}};
  Result<std::optional<ProgramIdentity>> identity = IdentityFrom(options);
  if (!identity) return std::unexpected(identity.error());
  choice.identity = std::move(*identity);
  if (!options.icon.empty()) {
    Result<std::vector<uint8_t>> icon = ReadFileUpTo(options.icon, MaxIconFile, "an icon");
    if (!icon) return std::unexpected(icon.error());
    choice.icon = std::move(*icon);
  }
  Result<std::vector<uint8_t>> uninstaller = ChooseUninstaller(choice);
  if (!uninstaller || options.exportUninstaller.empty()) return uninstaller;
  if (Status put = WriteProgram(options.exportUninstaller, *uninstaller); !put) return std::unexpected(put.error());
  return uninstaller;
}

int RunExportOnly(const PackRun& options) {
  const std::vector<std::string> signWith = SignWords(options);
  CheckOutputName(options.exportUninstaller, "--export-uninstaller");
  if (Status folder = CheckOutputFolder(options.exportUninstaller); !folder)
    return Failed(folder.error(), options.codePage);
  Result<std::vector<uint8_t>> uninstaller = UninstallerFor(options, signWith, false);
  if (!uninstaller) return Failed(uninstaller.error(), options.codePage);
  if (!options.quiet)
    Print(options.exportUninstaller + ": the uninstaller, " + std::to_string(uninstaller->size()) + " bytes\n");
  return 0;
}

int RunPack(const PackRun& options) {
  const std::vector<std::string> signWith = SignWords(options);
  if (!options.uninstallerImage.empty() && !options.exportUninstaller.empty())
    throw CLI::ValidationError("--uninstaller-image", "give either --export-uninstaller or --uninstaller-image");
  CheckOutputName(options.out, "-o");
  if (!options.folder.empty() && IsInside(options.out, options.folder))
    return Failed(Error{ErrorKind::Unsafe, options.out + ": the installer would be inside the folder it packs"},
                  options.codePage);
  Result<InstallerSettings> settings = SettingsFromOptions(options.settings, options.codePage);
  if (!settings) return Failed(WhereFromFile(settings.error(), options), options.codePage);
  WarnOfUnusedSettings(options);
  if (Status folder = CheckOutputFolder(options.out); !folder) return Failed(folder.error(), options.codePage);
  auto stub = LoadStub(options.stub);
  if (stub) stub = WithIdentity(options, std::move(*stub));
  if (stub) stub = WithIcon(options, std::move(*stub), NeedsSettingsRecord(*settings));
  if (!stub) return Failed(stub.error(), options.codePage);
  if (NeedsSettingsRecord(*settings)) {
    if (Status fits = CheckStubSize(static_cast<int64_t>(stub->size()), true); !fits)
      return Failed(options.stub.empty() ? fits.error() : WithContext(fits.error(), options.stub), options.codePage);
  }
  Result<std::vector<uint8_t>> uninstaller = UninstallerFor(options, signWith, settings->uninstaller);
  if (!uninstaller) return Failed(uninstaller.error(), options.codePage);
  const Carried carried{std::move(*uninstaller), signWith};
  Status done = options.fromLzh.empty() ? PackFolder(options, *stub, *settings, carried)
                                        : PackFromLzh(options, *stub, *settings, carried);
  return done ? 0 : Failed(WhereFromFile(done.error(), options), options.codePage);
}

// Uses binary units with one decimal: 1572864 bytes become "1.5 MiB".
std::string Mib(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

int RunToLzh(const ToLzhOptions& options) {
  CheckOutputName(options.out, "OUT");
  if (Status folder = CheckOutputFolder(options.out); !folder) return Failed(folder.error(), options.codePage);
  auto installer = NativeFileSystem().OpenRead(options.installer);
  if (!installer) return Failed(installer.error(), options.codePage);
  LzhExportCounts counts;
  std::error_code error;
  const bool replaced = fs::exists(PathFromUtf8(options.out), error);
  Status done = WriteFileAtomically(NativeFileSystem(), options.out, [&](OutputStream& out) -> Status {
    auto exported = ExportToLzh(**installer, options.installer, out);
    if (!exported) return std::unexpected(exported.error());
    counts = *exported;
    return {};
  });
  if (!done) return Failed(done.error(), options.codePage);
  Print(OutputShown(options.out, replaced) + ": " + std::to_string(counts.files) +
        (counts.files == 1 ? " file" : " files") + " from " + options.installer + ", " + Mib(counts.unpackedBytes) +
        " unpacked, " + Mib(counts.packedBytes) + " packed\n");
  return 0;
}

constexpr const char* PackFooter =
    "Files are taken in a fixed order (names sorted byte-wise, folders recursively), so one folder\n"
    "always gives the same installer. Names are stored relative to FOLDER with \"\\\" between folders\n"
    "in the installer's code page; a name without an exact counterpart there, longer than 81 bytes,\n"
    "or unsafe to unpack is refused, and so is a file over 2 GiB: every such file is named before\n"
    "anything is compressed. Empty files are carried; empty folders cannot be (the installer has no\n"
    "folder entries): each is named in a warning. A folder with no files is refused. With\n"
    "--from-lzh, -lh5- members are carried as they are (not recompressed), -lh0- members are\n"
    "compressed, folder members are skipped, other methods refused; member names are taken byte for\n"
    "byte. The installer appears at OUT only once it is complete.\n";

// The project file the run reads: the one named, else ./szybki.toml when no source is on the
// command line; none when neither.
std::optional<std::string> ProjectFileOf(const PackOptions& given, const std::string& config) {
  if (!config.empty()) return config;
  if (given.source || given.fromLzh) return std::nullopt;
  std::error_code error;
  if (fs::is_regular_file(DefaultProjectFile, error)) return std::string(DefaultProjectFile);
  return std::nullopt;
}

// Wrong usage found once the file is read: exit 2, said with what to do.
void RequireSourceAndOutput(const PackOptions& options, bool fromFile) {
  const char* file =
      fromFile ? " (or source in the project file)" : " (or a project file: --config FILE, or szybki.toml here)";
  if (!options.source && !options.fromLzh)
    throw CLI::ValidationError(
        "pack",
        std::string("no folder to pack: give the FOLDER whose files the installer carries, or --from-lzh ARCHIVE") +
            file);
  if (options.source && options.fromLzh)
    throw CLI::ValidationError("pack", "give either a FOLDER or --from-lzh ARCHIVE, not both");
  if (!options.output)
    throw CLI::ValidationError("pack", std::string("no installer to write: give its name with -o OUT.exe") +
                                           (fromFile ? " (or output in the project file)" : ""));
}

EncodeLevel LevelNamed(const std::optional<std::string>& level) {
  if (level == "fast") return EncodeLevel::Fast;
  if (level == "best") return EncodeLevel::Best;
  return EncodeLevel::Default;
}

// Only the uninstaller exported: no folder, no archive, no output.
bool ExportsOnly(const PackOptions& options) {
  return options.exportUninstaller && !options.source && !options.fromLzh && !options.output;
}

PackRun RunOf(const PackOptions& options, bool fromFile) {
  if (!ExportsOnly(options)) RequireSourceAndOutput(options, fromFile);
  PackRun run;
  run.folder = options.source.value_or("");
  run.fromLzh = options.fromLzh.value_or("");
  run.out = options.output.value_or("");
  run.stub = options.stub.value_or("");
  run.level = LevelNamed(options.level);
  run.quiet = options.quiet.value_or(false);
  run.codePage = options.codePage.value_or(DefaultCodePage);
  run.threads = options.threads.value_or(0);
  run.exclude = options.exclude.value_or(std::vector<std::string>{});
  run.settings.title = options.title;
  run.settings.exe = options.exe;
  run.settings.folder = options.folder;
  run.settings.version = options.version;
  run.settings.publisher = options.publisher;
  run.settings.links = options.links == "lnk" ? LinkExtension::Lnk : LinkExtension::Pif;
  run.settings.uninstaller = options.uninstaller.value_or(false);
  run.sign = options.sign.value_or("");
  run.exportUninstaller = options.exportUninstaller.value_or("");
  run.uninstallerImage = options.uninstallerImage.value_or("");
  run.copyright = options.copyright;
  run.icon = options.icon.value_or("");
  run.fromProjectFile = fromFile;
  return run;
}

// The keys the file gave and the command line did not override, as options, with their lines.
std::vector<std::pair<std::string, std::string>> FileOrigins(const PackOptions& given, const std::string& path,
                                                             const KeyLines& lines) {
  std::vector<std::pair<std::string, std::string>> origins;
  for (const auto& [key, line] : lines) {
    const PackOption* option = FindPackOption(key);
    if (option == nullptr) continue;
    const bool overridden = std::visit([&](auto field) { return (given.*field).has_value(); }, option->field);
    if (!overridden) origins.emplace_back("--" + key, path + ":" + std::to_string(line));
  }
  return origins;
}

int RunPackCommand(const PackOptions& given, const std::string& config) {
  const std::optional<std::string> projectFile = ProjectFileOf(given, config);
  PackOptions options = given;
  KeyLines lines;
  if (projectFile) {
    Result<PackOptions> file = ReadProjectFile(*projectFile, &lines);
    if (!file) return Failed(file.error(), given.codePage.value_or(DefaultCodePage));
    options = OverFile(given, *file);
  }
  PackRun run = RunOf(options, projectFile.has_value());
  if (projectFile) run.fromFile = FileOrigins(given, *projectFile, lines);
  return ExportsOnly(options) ? RunExportOnly(run) : RunPack(run);
}

void AddPack(CLI::App& app, int& exitCode) {
  auto given = std::make_shared<PackOptions>();
  auto config = std::make_shared<std::string>();
  CLI::App* pack = app.add_subcommand("pack", "Build an installer from a folder or an LHA archive");
  pack->add_option("--config", *config,
                   "Read the options from this project file (TOML; without FOLDER, ./szybki.toml is read when "
                   "there); an option on the command line overrides the file's")
      ->type_name("FILE");
  AddPackOptions(*pack, *given);
  pack->footer(PackFooter);
  pack->callback([given, config, &exitCode] { exitCode = RunPackCommand(*given, *config); });
}

void AddToLzh(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ToLzhOptions>();
  CLI::App* toLzh = app.add_subcommand("to-lzh",
                                       "Write an installer's payload as a standard LHA archive (names as "
                                       "the installer stores them, in its code page)");
  // Positional arguments are filled in the order they are added, so FILE must be registered before
  // OUT.
  toLzh->add_option("FILE", options->installer, "The installer")->required()->check(ExistingFile());
  toLzh->add_option("OUT", options->out, "The LHA archive to write (.lzh)")->required();
  AddCodePageOption(*toLzh, options->codePage);
  toLzh->callback([options, &exitCode] { exitCode = RunToLzh(*options); });
}

}  // namespace

// Must run before main looks for an unknown command, since that test walks the subcommands
// registered so far. The message main prints lists the command names by hand, so a command added
// here has to be added there too.
void AddPackCommands(CLI::App& app, int& exitCode) {
  AddPack(app, exitCode);
  AddToLzh(app, exitCode);
}

}  // namespace szybki::cli
