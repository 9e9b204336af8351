// pack, to-lzh: building an installer from a folder or an LHA archive, and turning an installer's
// payload back into an LHA archive.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format/payload_format.h"
#include "platform/atomic_file.h"
#include "cli/commands.h"
#include "cli/embedded_stub.h"
#include "cli/progress.h"
#include "pack/codepage.h"
#include "pack/entry_sources.h"
#include "pack/installer_builder.h"
#include "pack/lha_reader.h"
#include "pack/lzh_export.h"
#include "platform/file_system.h"

namespace szybki::cli {

namespace {

struct PackOptions {
  std::string folder;
  std::string fromLzh;
  std::string out;
  std::string stub;
  bool fast = false;
  bool best = false;
  bool quiet = false;
  int codePage = DefaultCodePage;
};

struct ToLzhOptions {
  std::string installer;
  std::string out;
};

int Failed(const Error& error) {
  std::fprintf(stderr, "szybki: %s\n", error.message.c_str());
  return 1;
}

Result<std::vector<uint8_t>> ReadStubFile(const std::string& path) {
  auto file = NativeFileSystem().OpenRead(path);
  if (!file) return std::unexpected(file.error());
  if ((*file)->Size() > PayloadOffset)
    return Fail(ErrorKind::Usage, path + ": the stub has " + std::to_string((*file)->Size()) + " bytes; at most " +
                                      std::to_string(PayloadOffset) + " fit before the payload");
  std::vector<uint8_t> bytes(static_cast<size_t>((*file)->Size()));
  auto got = (*file)->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!got) return std::unexpected(got.error());
  if (*got != static_cast<int32_t>(bytes.size())) return Fail(ErrorKind::Io, path + ": read cut short");
  return bytes;
}

Result<std::vector<uint8_t>> LoadStub(const std::string& path) {
  if (!path.empty()) return ReadStubFile(path);
  std::span<const uint8_t> embedded = EmbeddedStub();
  if (embedded.empty())
    return Fail(ErrorKind::Usage, "this szybki was built without an installer stub; give one with --stub FILE");
  return std::vector<uint8_t>(embedded.begin(), embedded.end());
}

EncodeLevel LevelOf(const PackOptions& options) {
  if (options.fast) return EncodeLevel::Fast;
  if (options.best) return EncodeLevel::Best;
  return EncodeLevel::Default;
}

Status Build(const PackOptions& options, EntryPlan& plan, const std::vector<uint8_t>& stub) {
  PackProgress progress(ChooseProgressMode(options.quiet));
  Status built = BuildInstaller(NativeFileSystem(), options.out, stub, plan,
                                [&](const BuildCounters& counters) { progress.Update(counters); });
  if (!built) {
    progress.Abandon();
    return built;
  }
  progress.Finish(options.out);
  return {};
}

Status PackFromLzh(const PackOptions& options, const std::vector<uint8_t>& stub) {
  auto archive = NativeFileSystem().OpenRead(options.fromLzh);
  if (!archive) return std::unexpected(archive.error());
  auto members = ReadLhaArchive(**archive, options.fromLzh);
  if (!members) return std::unexpected(members.error());
  auto plan = PlanLhaArchive(**archive, options.fromLzh, *members, LevelOf(options));
  if (!plan) return std::unexpected(plan.error());
  return Build(options, *plan, stub);
}

// An installer written into the folder it packs would carry the previous build of itself.
bool IsInside(const std::string& path, const std::string& folder) {
  std::error_code fileError, rootError;
  std::filesystem::path file = std::filesystem::weakly_canonical(path, fileError);
  std::filesystem::path root = std::filesystem::weakly_canonical(folder, rootError);
  if (fileError || rootError) return false;
  for (std::filesystem::path at = file.parent_path(); !at.empty(); at = at.parent_path()) {
    if (at == root) return true;
    if (at == at.parent_path()) break;
  }
  return false;
}

Status PackFolder(const PackOptions& options, const std::vector<uint8_t>& stub) {
  if (IsInside(options.out, options.folder))
    return Fail(ErrorKind::Usage, options.out + ": the installer would be inside the folder it packs");
  auto plan = PlanFolder(options.folder, options.codePage, LevelOf(options));
  if (!plan) return std::unexpected(plan.error());
  return Build(options, *plan, stub);
}

int RunPack(const PackOptions& options) {
  if (options.folder.empty() == options.fromLzh.empty())
    throw CLI::ValidationError("pack", "give either a FOLDER or --from-lzh ARCHIVE, not both");
  auto stub = LoadStub(options.stub);
  if (!stub) return Failed(stub.error());
  Status done = options.fromLzh.empty() ? PackFolder(options, *stub) : PackFromLzh(options, *stub);
  return done ? 0 : Failed(done.error());
}

int RunToLzh(const ToLzhOptions& options) {
  auto installer = NativeFileSystem().OpenRead(options.installer);
  if (!installer) return Failed(installer.error());
  Status done = WriteFileAtomically(NativeFileSystem(), options.out, [&](OutputStream& out) {
    return ExportToLzh(**installer, options.installer, out);
  });
  return done ? 0 : Failed(done.error());
}

constexpr const char* kPackFooter =
    "Files are taken in a fixed order (names sorted byte-wise, folders recursively), so one folder\n"
    "always gives the same installer. Names are stored relative to FOLDER with \"\\\" between folders\n"
    "in the installer's code page; a name without an exact counterpart there, longer than 81 bytes,\n"
    "or unsafe to unpack is refused. Empty files are carried; empty folders cannot be (the installer\n"
    "has no folder entries). With --from-lzh, -lh5- members are carried as they are (not\n"
    "recompressed), -lh0- members are compressed, folder members are skipped, other methods refused;\n"
    "member names are taken byte for byte. The installer appears at OUT only once it is complete.\n";

void AddPack(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* pack = app.add_subcommand("pack", "Build an installer from a folder or an LHA archive");
  pack->add_option("FOLDER", options->folder, "Folder whose files the installer carries");
  pack->add_option("--from-lzh", options->fromLzh, "Carry the members of this LHA archive instead")->check(CLI::ExistingFile);
  pack->add_option("-o,--output", options->out, "The installer to write (OUT)")->required();
  pack->add_option("--stub", options->stub, "Installer stub to use (at most 151961 bytes) instead of the built-in one")
      ->check(CLI::ExistingFile);
  auto fast = pack->add_flag("--fast", options->fast, "Compress faster, a little larger");
  pack->add_flag("--best", options->best, "Compress smallest, slower")->excludes(fast);
  pack->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
  pack->add_option("--codepage", options->codePage, "ANSI code page of the names (1250, 1251 or 1252)")
      ->check(CLI::IsMember({1250, 1251, 1252}))
      ->default_val(DefaultCodePage);
  pack->footer(kPackFooter);
  pack->callback([options, &exitCode] { exitCode = RunPack(*options); });
}

void AddToLzh(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ToLzhOptions>();
  CLI::App* toLzh = app.add_subcommand("to-lzh", "Write an installer's payload as a standard LHA archive");
  toLzh->add_option("FILE", options->installer, "The installer")->required()->check(CLI::ExistingFile);
  toLzh->add_option("OUT", options->out, "The LHA archive to write (.lzh)")->required();
  toLzh->callback([options, &exitCode] { exitCode = RunToLzh(*options); });
}

}  // namespace

void AddPackCommands(CLI::App& app, int& exitCode) {
  AddPack(app, exitCode);
  AddToLzh(app, exitCode);
}

}  // namespace szybki::cli
