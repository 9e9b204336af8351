// list, verify, extract: read any Szybki Instalator installer, on Linux too, with the reader and
// the checks of the installer itself (format/archive_index.h, extract/payload_reader.h). Names
// are shown and written in this system's letters, converted from the installer's code page.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "cli/block_crc_in_pieces.h"
#include "cli/commands.h"
#include "cli/console_text.h"
#include "cli/decode_pool.h"
#include "extract/entry_segments.h"
#include "extract/payload_reader.h"
#include "format/archive_index.h"
#include "format/codepage.h"
#include "format/payload_format.h"
#include "format/settings_record.h"
#include "lzh/lzh_decoder.h"
#include "pack/dir_walk.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/output_stream.h"

namespace szybki::cli {
namespace {

struct ReadArguments {
  std::string file;
  std::string folder;
  int codePage = DefaultCodePage;
  int threads = 0;  // 0: every hardware thread
};

// The installer opened and its structure read; `scanned` says whether all of it was sound, and
// `index` holds every entry read before any damage.
struct OpenedInstaller {
  std::unique_ptr<InputFile> file;
  ArchiveIndex index;
  Status scanned;
};

Result<OpenedInstaller> OpenInstaller(const std::string& path) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(path);
  if (!file) return std::unexpected(file.error());
  OpenedInstaller installer{std::move(*file), {}, {}};
  installer.scanned = ScanArchiveInto(*installer.file, PayloadOffset, "", installer.index);
  if (!installer.scanned) installer.scanned = std::unexpected(WithContext(installer.scanned.error(), path));
  return installer;
}

// Packed size over unpacked. A tiny file packs larger than it is (the -lh5- block's own tables):
// such a ratio, 236.4% for a 5-byte file, says nothing a reader can use, so it is capped.
std::string Ratio(int64_t packed, int64_t unpacked) {
  if (unpacked <= 0) return "-";
  if (packed > unpacked) return ">100%";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
  return text;
}

void PrintRow(const std::string& packed, const std::string& unpacked, const std::string& ratio, const std::string& tag,
              const std::string& name) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%12s %12s %7s %7s  ", packed.c_str(), unpacked.c_str(), ratio.c_str(),
                tag.c_str());
  Print(numbers + name + "\n");
}

// Checked: its CRCs come from its integrity tag or the archive's integrity table.
const char* TagMark(const ArchiveEntry& entry) { return entry.tagged ? "yes" : "-"; }

int TaggedCount(const ArchiveIndex& index) {
  return static_cast<int>(
      std::count_if(index.entries.begin(), index.entries.end(), [](const ArchiveEntry& e) { return e.tagged; }));
}

std::string TaggedSummary(const ArchiveIndex& index) {
  return std::to_string(TaggedCount(index)) + " of " + std::to_string(index.entries.size()) + " checked by CRC-32";
}

std::string Files(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

// The packager's settings, a line each, when the installer carries them (an installer without
// them runs with the defaults, and lists as it always has). Texts in the code page the listing
// uses, as the names below them are: the record's unless --codepage named another, which the
// code page line then says beside the record's.
void PrintSettings(const InstallerSettings& settings, int codePage) {
  const InstallerNames texts(codePage);
  auto line = [](const char* what, const std::string& value) { Print(std::string(what) + value + "\n"); };
  line("title:       ", texts.Shown(settings.title));
  line("exe:         ", texts.Shown(settings.exe));
  line("folder:      ", texts.Shown(settings.folder));
  line("links:       ", settings.links == LinkExtension::Lnk ? ".lnk" : ".pif");
  std::string uninstaller = settings.uninstaller ? "yes" : "no";
  if (!settings.version.empty()) uninstaller += ", version " + texts.Shown(settings.version);
  if (!settings.publisher.empty()) uninstaller += ", publisher " + texts.Shown(settings.publisher);
  line("uninstaller: ", uninstaller);
  std::string used = std::to_string(codePage);
  if (codePage != settings.codePage)
    used += " (--codepage; the installer's own is " + std::to_string(settings.codePage) + ")";
  line("code page:   ", used);
  Print("\n");
}

// Every entry read, even of a damaged installer (whose error then follows, with exit 1).
int List(const ReadArguments& args) {
  CheckBlocksOnThreads(DecodeThreads(args.threads));
  const InstallerNames names(args.codePage);
  Result<OpenedInstaller> installer = OpenInstaller(args.file);
  if (!installer) return Failed(installer.error(), args.codePage);
  const ArchiveIndex& index = installer->index;
  if (!installer->scanned && index.entries.empty()) return Failed(installer->scanned.error(), args.codePage);
  if (InstallerSettings settings; ReadSettingsRecord(*installer->file, settings) == SettingsRecordState::Valid)
    PrintSettings(settings, args.codePage);
  PrintRow("packed", "unpacked", "ratio", "checked", "name");
  int64_t packed = 0;
  int64_t unpacked = 0;
  for (const ArchiveEntry& entry : index.entries) {
    const int64_t size = std::max(entry.unpackedSize, 0);
    PrintRow(std::to_string(entry.packedSize), std::to_string(size), Ratio(entry.packedSize, size), TagMark(entry),
             names.Shown(entry.name));
    packed += entry.packedSize;
    unpacked += size;
  }
  const std::string count = Files(index.entries.size()) + (installer->scanned ? ", " : " read before the damage, ");
  PrintRow(std::to_string(packed), std::to_string(unpacked), Ratio(packed, unpacked), "", count + TaggedSummary(index));
  return installer->scanned ? 0 : Failed(installer->scanned.error(), args.codePage);
}

// Taken before the reader runs: it changes the working folder as it creates folders.
std::string Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
  return error ? path : Utf8FromPath(absolute);
}

// Decodes one entry into nothing, checking that it yields exactly its UnpackedSize and, if it is
// tagged, the CRC-32 its tag names.
Status VerifyEntry(InputFile& file, const ArchiveEntry& entry) {
  NullOutputStream sink;
  return DecodeEntry(entry, file, sink);
}

// One entry on the pool: a job of its own, or one per segment of a large entry.
struct VerifyJob final : DecodeJob {
  const ArchiveEntry* entry = nullptr;
  std::unique_ptr<SegmentedEntry> segments;
  Status result;
  void Run(InputFile& installer) override { result = VerifyEntry(installer, *entry); }
  bool RanOutOfMemory() const override { return !result && result.error().kind == ErrorKind::OutOfMemory; }

  void Submit(DecodeQueue& pool) {
    if (segments) {
      segments->Submit(pool);
    } else {
      pool.Submit(*this);
    }
  }
  Status Finish(DecodePool& pool, InputFile& installer) {
    if (segments) return segments->Finish(pool, installer);
    pool.Wait(*this);
    return std::move(result);
  }
  void Drop(DecodePool& pool) {
    if (segments) {
      segments->Drop(pool);
    } else {
      pool.Wait(*this);
    }
  }
};

// Checks every entry, one at a time on this thread or all of them queued on a pool at once (a job
// holds no descriptor and decodes into nothing, so nothing bounds how far ahead it runs; a large
// entry goes as its segments), and calls report(index, result) in archive order up to the first
// failure, whose result it returns.
template <class Report>
Status VerifyEntries(OpenedInstaller& installer, const std::string& path, int threads, Report&& report) {
  const std::vector<ArchiveEntry>& entries = installer.index.entries;
  if (threads == 1) {
    for (size_t i = 0; i < entries.size(); ++i) {
      Status ok = VerifyEntry(*installer.file, entries[i]);
      report(i, ok);
      if (!ok) return ok;
    }
    return {};
  }
  std::vector<VerifyJob> jobs(entries.size());  // before the pool: it may still run them as it ends
  DecodePool pool(path, installer.file->Size(), threads);
  for (size_t i = 0; i < entries.size(); ++i) {
    jobs[i].entry = &entries[i];
    jobs[i].bytes = std::max<int64_t>(entries[i].unpackedSize, 0);
    jobs[i].segments = SegmentedEntry::Plan(entries[i], *installer.file, nullptr);
    jobs[i].Submit(pool);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    Status ok = jobs[i].Finish(pool, *installer.file);
    report(i, ok);
    if (!ok) {
      pool.Abandon();
      for (size_t j = i + 1; j < entries.size(); ++j) jobs[j].Drop(pool);  // none outlives the vector
      return ok;
    }
  }
  return {};
}

// verify's lines, a write each on a terminal (where they show the progress) and in pieces of
// 64 KiB elsewhere: a pipe or a file takes a line per entry of many small files at the cost of
// a system call each otherwise. What is held is written before anything else is printed.
class LineBuffer {
 public:
  LineBuffer() : direct_(IsTerminal(ConsoleStream::Out)) {}
  ~LineBuffer() { Flush(); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  // One line from its pieces, put together where it is held: no string of its own per line.
  void Add(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) held_ += piece;
    if (direct_ || held_.size() >= 64 * 1024) Flush();
  }
  void Flush() {
    if (!held_.empty()) Print(held_);
    held_.clear();
  }

 private:
  bool direct_;
  std::string held_;
};

int Verify(const ReadArguments& args) {
  CheckBlocksOnThreads(DecodeThreads(args.threads));
  const InstallerNames names(args.codePage);
  Result<OpenedInstaller> installer = OpenInstaller(args.file);
  if (!installer) return Failed(installer.error(), args.codePage);
  if (!installer->scanned) return Failed(installer->scanned.error(), args.codePage);
  const std::vector<ArchiveEntry>& entries = installer->index.entries;
  LineBuffer lines;
  Status all = VerifyEntries(*installer, Absolute(args.file), DecodeThreads(args.threads), [&](size_t i, Status& ok) {
    const ArchiveEntry& entry = entries[i];
    if (!ok) {
      ok = std::unexpected(
          WithContext(ok.error(), args.file + ": entry " + std::to_string(i + 1) + " \"" + entry.name + "\""));
      return;
    }
    lines.Add({"OK  ", names.Shown(entry.name), entry.tagged ? "  (CRC-32 checked)" : "", "\n"});
  });
  lines.Flush();
  if (!all) return Failed(all.error(), args.codePage);
  Print(args.file + ": " + Files(entries.size()) + " verified, all OK; " + TaggedSummary(installer->index) + "\n");
  return 0;
}

// The reader's progress on one terminal line, and nothing when stderr is not a terminal. Errors
// and the summary are printed by the command.
class TerminalLabel final : public StatusLabel {
 public:
  TerminalLabel() : shown_(IsTerminal(ConsoleStream::Err)) {}
  ~TerminalLabel() override {
    if (shown_ && wrote_) WriteConsoleText(ConsoleStream::Err, "\n");
    NoteProgressLine(false);
  }
  void ShowUnpacking(int number, int count) override {
    Show("unpacking file " + std::to_string(number) + "/" + std::to_string(count));
  }
  void ShowUnpacked() override {}
  void ShowRefused() override {}

 private:
  void Show(const std::string& text) {
    if (!shown_) return;
    NoteProgressLine(true);  // first: an interrupt during the write still ends the line
    WriteConsoleText(ConsoleStream::Err, "\r" + text + "\x1b[K");
    wrote_ = true;
  }

  bool shown_;
  bool wrote_ = false;
};

int Extract(const ReadArguments& args) {
  CheckBlocksOnThreads(DecodeThreads(args.threads));
  NoMessagePump pump;
  const InstallerNames names(args.codePage);
  const std::string installer = Absolute(args.file);
  const std::string target = Absolute(args.folder);
  const int threads = DecodeThreads(args.threads);
  std::unique_ptr<DecodePool> pool;
  if (threads > 1) {
    Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(installer);
    if (!file) return Failed(WithContext(file.error(), installer), args.codePage);
    pool = std::make_unique<DecodePool>(installer, (*file)->Size(), threads);
  }
  Result<bool> done;
  {
    TerminalLabel label;
    const ExtractEnvironment env{NativeFileSystem(), installer, pump, &names};
    done = pool ? ExtractPayloadAhead(env, *pool, PayloadOffset, target, "", label)
                : ExtractPayload(env, PayloadOffset, target, "", label);
  }
  if (!done) return Failed(done.error(), args.codePage);
  if (!*done) {
    return Failed(
        Error{ErrorKind::Damaged, args.file + ": no installer archive at byte " + std::to_string(PayloadOffset) +
                                      ": not a Szybki Instalator installer, or a damaged one"},
        args.codePage);
  }
  Print(args.file + ": extracted to " + target + "\n");
  return 0;
}

void AddThreadsOption(CLI::App& command, int& threads) {
  command.add_option("--threads", threads, "decode on N threads (default: every hardware thread; 1: one at a time)")
      ->type_name("N")
      ->check(ThreadCount());
}

void CheckNotEmpty(const std::string& value, const char* what) {
  if (value.empty()) throw CLI::ValidationError(what, "must not be empty");
}

// Without --codepage, an installer that carries its settings is read in their code page, which is
// its names' as well; any other in the default one. A damaged record fails the command (exit 1)
// whatever the code page: its settings are what the installer would run with.
Status TakeRecordedCodePage(const CLI::App& command, ReadArguments& args) {
  Result<std::unique_ptr<InputFile>> file = NativeFileSystem().OpenRead(args.file);
  if (!file) return {};  // the command itself says why
  InstallerSettings settings;
  const SettingsRecordState state = ReadSettingsRecord(**file, settings);
  if (state == SettingsRecordState::Damaged) return Fail(ErrorKind::Damaged, args.file + ": " + DamagedSettingsRecord);
  if (command.get_option("--codepage")->count() == 0 && state == SettingsRecordState::Valid)
    args.codePage = settings.codePage;
  return {};
}

// The command's arguments, filled in by the parser.
ReadArguments args;

// The command, once the settings record is known to be sound.
void RunWithSettings(const CLI::App& command, int& exitCode, int (*run)(const ReadArguments&)) {
  if (Status taken = TakeRecordedCodePage(command, args); !taken) {
    exitCode = Failed(taken.error(), args.codePage);
    return;
  }
  exitCode = run(args);
}

}  // namespace

void AddReadCommands(CLI::App& app, int& exitCode) {
  CLI::App* list = app.add_subcommand("list",
                                      "Lists the entries of an installer: name, packed and unpacked size, "
                                      "ratio, whether it is checked by CRC-32, and the totals. A damaged "
                                      "installer lists the entries read before the damage and exits 1.");
  list->add_option("FILE", args.file, "the installer (.exe)")->required();
  AddCodePageOption(*list, args.codePage, true);
  list->callback([&exitCode, list] { RunWithSettings(*list, exitCode, List); });

  CLI::App* verify = app.add_subcommand("verify",
                                        "Reads and decodes every entry of an installer, writing nothing, "
                                        "checking the CRC-32s the archive carries; prints OK per "
                                        "entry. Exits 1 at the first damaged entry.");
  verify->add_option("FILE", args.file, "the installer (.exe)")->required();
  AddCodePageOption(*verify, args.codePage, true);
  AddThreadsOption(*verify, args.threads);
  verify->callback([&exitCode, verify] { RunWithSettings(*verify, exitCode, Verify); });

  CLI::App* extract = app.add_subcommand("extract",
                                         "Unpacks an installer's files below DIR with the installer's own "
                                         "checks: a damaged or unsafe archive writes nothing and exits 1. "
                                         "Each file is written under a temporary name and renamed into "
                                         "place; it gets exactly the size the archive declares for it "
                                         "(see list). Names are converted from the installer's code page.");
  extract->add_option("FILE", args.file, "the installer (.exe)")->required();
  extract->add_option("DIR", args.folder, "the target folder (created if missing)")->required();
  AddCodePageOption(*extract, args.codePage, true);
  AddThreadsOption(*extract, args.threads);
  extract->callback([&exitCode, extract] {
    CheckNotEmpty(args.folder, "DIR");
    RunWithSettings(*extract, exitCode, Extract);
  });
}

}  // namespace szybki::cli
