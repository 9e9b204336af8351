// Extraction with entries decoded ahead on a queue (szybki's threads), in a file of its own so that
// the installer stub, which decodes each entry in turn, links none of it.
#include <algorithm>
#include <memory>
#include <vector>

#include "extract/entry_extraction.h"
#include "extract/entry_segments.h"
#include "platform/atomic_file.h"

namespace szybki {
namespace {

using namespace extraction;

// An entry whose folders are open, on the queue: where the folder makes files without a name, its
// job creates the file in the entry's folder and decodes into it, so that a file's system calls
// run on the decoding threads too, and only the naming, in archive order, is left to the reader's
// thread. Elsewhere the reader creates it under a temporary name, as before: named files created
// side by side on threads queue on the folder's lock. A large entry with a segment map decodes as
// a job per segment instead, each writing at its place in the file.
struct PendingEntry final : DecodeJob {
  FileSystem* fs = nullptr;
  const ArchiveEntry* entry = nullptr;
  int number = 0;
  FolderChain folders;  // held until the file is in place
  std::string name;     // in the last of them
  std::string path;     // the file's own, once in place
  TemporaryFile temporary;
  std::unique_ptr<SegmentedEntry> segments;
  Status decoded;
  bool ran = false;
  void Run(InputFile& installer) override {
    // Run again after memory ran out on another thread: it starts afresh, in a file of its own.
    if (ran && temporary.file) {
      (void)FinishUnnamedOrTemporary(*fs, folders.Last(), temporary, Fail(ErrorKind::Damaged, ""));
      temporary = TemporaryFile{};
    }
    ran = true;
    if (!temporary.file) {
      if (Status made = MakeFile(); !made) {
        decoded = std::move(made);
        return;
      }
    }
    decoded = DecodeEntry(*entry, installer, *temporary.file);
  }
  bool RanOutOfMemory() const override { return !decoded && decoded.error().kind == ErrorKind::OutOfMemory; }

  // On the queue, from the reader's thread, which makes the file first where the job should not
  // (the folder makes no unnamed files) or cannot (every segment's job writes into it); nothing is
  // submitted when it cannot be made.
  Status Submit(DecodeQueue& queue, InputFile& installer) {
    segments = SegmentedEntry::Plan(*entry, installer, nullptr);
    if (segments || !folders.Last().MakesUnnamed()) {
      if (Status made = MakeFile(); !made) return made;
    }
    if (segments) {
      segments->WriteInto(temporary.file.get());
      segments->Submit(queue);
    } else {
      queue.Submit(*this);
    }
    return {};
  }
  // Waits for the decoding; `check`: the result is wanted (else the segments are only waited for).
  void Finish(DecodeQueue& queue, InputFile& installer, bool check) {
    if (!segments) {
      queue.Wait(*this);
    } else if (check) {
      decoded = segments->Finish(queue, installer);
    } else {
      segments->Drop(queue);
    }
  }

 private:
  // Without a name where the folder can make one so, else under a temporary name.
  Status MakeFile() {
    Result<TemporaryFile> created = CreateUnnamedOrTemporaryIn(*fs, folders.Last(), name);
    if (!created) return std::unexpected(created.error());
    temporary = std::move(*created);
    return {};
  }
};

// Entries decode ahead on the queue, at most its depth of them at once; each is finished (its
// file closed and renamed into place) in archive order, only after every earlier one was. After
// a failure the later entries' files are dropped unnamed (or removed unrenamed). Opening an
// entry's folders before the earlier files are in place is sound because the pre-scan refused any
// file that would stand where a later entry needs a folder.
// The folders are walked once, entry after entry, as one at a time does (`walk`): the target is
// opened by its path once, and each entry in flight holds its share of the walk's folders, so no
// entry's file is reached by a path resolved again while another process swaps a folder.
int64_t EntryBytes(const ArchiveEntry& entry) { return std::max<int64_t>(entry.unpackedSize, 0); }

Status ExtractEntriesAhead(const Extraction& x, const ArchiveIndex& index, StatusLabel& label, DecodeQueue* ahead) {
  DecodeQueue& queue = *ahead;
  const size_t depth = std::max<size_t>(queue.Depth(), 1);
  std::vector<std::unique_ptr<PendingEntry>> window(depth);
  size_t first = 0;
  size_t pending = 0;
  Status ok;  // once an entry fails: the first failure, in archive order
  auto showUnpacking = [&](int number) {
    label.ShowUnpacking(number, index.fileCount);
    x.env.pump.ProcessMessages();
  };
  auto finishOldest = [&] {
    PendingEntry& p = *window[first];
    if (ok) showUnpacking(p.number);
    p.Finish(queue, x.executable, ok.has_value());
    Status done = std::move(p.decoded);
    if (p.temporary.file) {
      if (!ok) done = Fail(ErrorKind::Damaged, "an earlier entry failed");
      done = FinishUnnamedOrTemporary(x.env.fs, p.folders.Last(), p.temporary, std::move(done));
    }
    if (ok && !done) ok = EntryFailed(done.error(), p.number, *p.entry);
    if (ok) label.ShowWritten(p.path);
    window[first].reset();
    first = (first + 1) % depth;
    --pending;
  };
  auto drain = [&] {
    while (pending > 0) finishOldest();
  };
  FolderChain walk;
  std::vector<std::string> walked;  // the components of the entry whose folders `walk` holds
  int number = 0;
  for (const ArchiveEntry& entry : index.entries) {
    ++number;
    while (pending == depth || (pending > 0 && queue.Full(EntryBytes(entry)))) finishOldest();
    if (!ok) break;
    auto p = std::make_unique<PendingEntry>();
    p->fs = &x.env.fs;
    p->entry = &entry;
    p->number = number;
    p->bytes = EntryBytes(entry);
    Status opened = OpenFoldersOf(x, entry, walk, p->name, p->path, &walked);
    if (opened) p->folders.Share(walk);
    if (opened) opened = p->Submit(queue, x.executable);
    if (!opened) {
      drain();  // an earlier entry's failure comes first
      if (ok) {
        showUnpacking(number);
        ok = EntryFailed(opened.error(), number, entry);
      }
      break;
    }
    window[(first + pending) % depth] = std::move(p);
    ++pending;
  }
  drain();
  return ok;
}

}  // namespace

Result<bool> ExtractPayloadAhead(const ExtractEnvironment& env, DecodeQueue& queue, int32_t offset,
                                 const std::string& targetFolder, const std::string& password,
                                 StatusLabel& statusLabel) {
  return ExtractPayloadWith(ExtractEntriesAhead, &queue, env, offset, targetFolder, password, statusLabel);
}

}  // namespace szybki
