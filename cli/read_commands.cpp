// list, verify, extract: read any Szybki Instalator installer, on Linux too, with the reader and
// the checks of the installer itself (format/archive_index.h, extract/payload_reader.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "format/archive_index.h"
#include "extract/lzh_decoder.h"
#include "format/payload_format.h"
#include "extract/payload_reader.h"
#include "cli/commands.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/memory_stream.h"
#include "platform/output_stream.h"

namespace szybki::cli {
namespace {

int Failed(const Error& error) {
  std::fprintf(stderr, "szybki: %s\n", error.message.c_str());
  return 1;
}

// The installer opened and its whole structure checked, or the message saying why not.
struct OpenedInstaller {
  std::unique_ptr<InputFile> file;
  ArchiveIndex index;
};

Result<OpenedInstaller> OpenInstaller(const std::string& path) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(path);
  if (!file) return std::unexpected(file.error());
  Result<ArchiveIndex> index = ScanArchive(**file, PayloadOffset, "");
  if (!index) return std::unexpected(WithContext(index.error(), path));
  return OpenedInstaller{std::move(*file), std::move(*index)};
}

std::string Ratio(int64_t packed, int64_t unpacked) {
  if (unpacked <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
  return text;
}

void PrintRow(const std::string& packed, const std::string& unpacked, const std::string& ratio, const std::string& tag,
              const std::string& name) {
  std::printf("%12s %12s %7s %4s  %s\n", packed.c_str(), unpacked.c_str(), ratio.c_str(), tag.c_str(), name.c_str());
}

const char* TagMark(const ArchiveEntry& entry) { return entry.tagged ? "yes" : "-"; }

int TaggedCount(const ArchiveIndex& index) {
  return static_cast<int>(std::count_if(index.entries.begin(), index.entries.end(), [](const ArchiveEntry& e) { return e.tagged; }));
}

std::string TaggedSummary(const ArchiveIndex& index) {
  return std::to_string(TaggedCount(index)) + " of " + std::to_string(index.entries.size()) + " with an integrity tag";
}

int List(const std::string& path) {
  Result<OpenedInstaller> installer = OpenInstaller(path);
  if (!installer) return Failed(installer.error());
  PrintRow("packed", "unpacked", "ratio", "tag", "name");
  int64_t packed = 0;
  int64_t unpacked = 0;
  for (const ArchiveEntry& entry : installer->index.entries) {
    const int64_t size = std::max(entry.unpackedSize, 0);
    PrintRow(std::to_string(entry.packedSize), std::to_string(size), Ratio(entry.packedSize, size), TagMark(entry),
             entry.name);
    packed += entry.packedSize;
    unpacked += size;
  }
  const size_t count = installer->index.entries.size();
  PrintRow(std::to_string(packed), std::to_string(unpacked), Ratio(packed, unpacked), "",
           std::to_string(count) + (count == 1 ? " file, " : " files, ") + TaggedSummary(installer->index));
  return 0;
}

// Decodes one entry into nothing, checking that it yields exactly its UnpackedSize and, if it is
// tagged, the CRC-32 its tag names.
Status VerifyEntry(InputFile& file, const ArchiveEntry& entry) {
  MemoryStream block;
  if (Status read = ReadPackedBlock(file, entry, block); !read) return read;
  NullOutputStream sink;
  return DecodeEntry(entry, block, sink);
}

int Verify(const std::string& path) {
  Result<OpenedInstaller> installer = OpenInstaller(path);
  if (!installer) return Failed(installer.error());
  int number = 0;
  for (const ArchiveEntry& entry : installer->index.entries) {
    ++number;
    if (Status ok = VerifyEntry(*installer->file, entry); !ok) {
      return Failed(WithContext(ok.error(), path + ": entry " + std::to_string(number) + " \"" + entry.name + "\""));
    }
    std::printf("OK  %s%s\n", entry.name.c_str(), entry.tagged ? "  (integrity tag checked)" : "");
  }
  std::printf("%s: %d %s verified, all OK; %s\n", path.c_str(), number, number == 1 ? "file" : "files",
              TaggedSummary(installer->index).c_str());
  return 0;
}

// The reader's progress texts on one terminal line, and nothing when stderr is not a terminal.
class TerminalLabel final : public StatusLabel {
 public:
  TerminalLabel() : shown_(isatty(fileno(stderr)) != 0) {}
  ~TerminalLabel() override {
    if (shown_ && wrote_) std::fputc('\n', stderr);
    NoteProgressLine(false);
  }
  void SetCaption(const std::string& text) override {
    if (!shown_) return;
    std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    std::fflush(stderr);
    wrote_ = true;
    NoteProgressLine(true);
  }

 private:
  bool shown_;
  bool wrote_ = false;
};

class NoMessages final : public MessagePump {
 public:
  void ProcessMessages() override {}
};

std::string Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

int Extract(const std::string& path, const std::string& folder) {
  NoMessages pump;
  const std::string installer = Absolute(path);
  Result<bool> done;
  {
    TerminalLabel label;
    done = ExtractPayload(ExtractEnvironment{NativeFileSystem(), installer, pump}, PayloadOffset, Absolute(folder), "", label);
  }
  if (!done) return Failed(done.error());
  if (!*done) {
    return Failed(Error{ErrorKind::Damaged, path + ": no installer archive at byte " + std::to_string(PayloadOffset) +
                                                " (not a Szybki Instalator installer?)"});
  }
  std::printf("%s: extracted to %s\n", path.c_str(), Absolute(folder).c_str());
  return 0;
}

struct ReadArguments {
  std::string file;
  std::string folder;
};

}  // namespace

void AddReadCommands(CLI::App& app, int& exitCode) {
  static ReadArguments args;
  CLI::App* list = app.add_subcommand("list", "Lists the entries of an installer: name, packed and unpacked size, "
                                              "ratio, whether it carries an integrity tag, and the totals. Exits 1 "
                                              "if the archive is damaged.");
  list->add_option("FILE", args.file, "the installer (.exe)")->required();
  list->callback([&exitCode] { exitCode = List(args.file); });

  CLI::App* verify = app.add_subcommand("verify", "Reads and decodes every entry of an installer, writing nothing, "
                                                  "checking integrity tags where entries carry them; prints OK per "
                                                  "entry. Exits 1 at the first damaged entry.");
  verify->add_option("FILE", args.file, "the installer (.exe)")->required();
  verify->callback([&exitCode] { exitCode = Verify(args.file); });

  CLI::App* extract = app.add_subcommand("extract", "Unpacks an installer's files below DIR with the installer's own "
                                                    "checks: a damaged or unsafe archive writes nothing and exits 1. "
                                                    "Each file is written under a temporary name and renamed into "
                                                    "place; it gets exactly the size the archive declares for it "
                                                    "(see list).");
  extract->add_option("FILE", args.file, "the installer (.exe)")->required();
  extract->add_option("DIR", args.folder, "the target folder (created if missing)")->required();
  extract->callback([&exitCode] { exitCode = Extract(args.file, args.folder); });
}

}  // namespace szybki::cli
