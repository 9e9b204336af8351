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

// An entry whose folders and temporary file are open, decoding on the queue: as one job, or a large
// one as a job per segment, each writing at its place in the file.
struct PendingEntry final : DecodeJob {
  const ArchiveEntry* entry = nullptr;
  int number = 0;
  FolderChain folders;  // held until the file is in place
  std::string path;     // the file's own, once in place
  TemporaryFile temporary;
  std::unique_ptr<SegmentedEntry> segments;
  Status decoded;
  void Run(InputFile& installer) override { decoded = DecodeEntry(*entry, installer, *temporary.file); }

  void Submit(DecodeQueue& queue, InputFile& installer) {
    segments = SegmentedEntry::Plan(*entry, installer, temporary.file.get());
    if (segments) {
      segments->Submit(queue);
    } else {
      queue.Submit(*this);
    }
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
};

// Entries decode ahead on the queue, at most its depth of them at once; each is finished (its
// file closed and renamed into place) in archive order, only after every earlier one was. After
// a failure the later entries' temporary files are removed unrenamed. Opening an entry's folders
// before the earlier files are in place is sound because the pre-scan refused any file that
// would stand where a later entry needs a folder.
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
    if (ok) {
      if (Status done = FinishTemporary(p.folders.Last(), p.temporary, std::move(p.decoded)); !done) {
        ok = EntryFailed(done.error(), p.number, *p.entry);
      } else {
        label.ShowWritten(p.path);
      }
    } else {
      (void)FinishTemporary(p.folders.Last(), p.temporary, Fail(ErrorKind::Damaged, "an earlier entry failed"));
    }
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
    p->entry = &entry;
    p->number = number;
    p->bytes = EntryBytes(entry);
    std::string name;
    Status opened = OpenFoldersOf(x, entry, walk, name, p->path, &walked);
    if (opened) p->folders.Share(walk);
    if (opened) {
      Result<TemporaryFile> temporary = CreateTemporaryIn(x.env.fs, p->folders.Last(), name);
      if (temporary) p->temporary = std::move(*temporary);
      if (!temporary) opened = std::unexpected(temporary.error());
    }
    if (!opened) {
      drain();  // an earlier entry's failure comes first
      if (ok) {
        showUnpacking(number);
        ok = EntryFailed(opened.error(), number, entry);
      }
      break;
    }
    p->Submit(queue, x.executable);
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
