// The payload reader: finds the archive inside an installer, checks it whole, and unpacks every
// entry below a target folder, reporting progress through a label and letting the message loop
// run between entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/archive_index.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"
#include "platform/status_label.h"

namespace szybki {

// How an entry's stored name becomes the name of its file on this machine. Without one the
// stored bytes are the name (the installer: its paths are in the ANSI code page too); szybki
// converts them from the installer's code page to the UTF-8 its file system takes.
class EntryNameMapper {
 public:
  virtual std::string LocalName(std::string_view stored) const = 0;

 protected:
  ~EntryNameMapper() = default;
};

// One entry's decoding, handed to a DecodeQueue: it reads the installer through the file it is
// given, which no other job uses meanwhile.
class DecodeJob {
 public:
  virtual void Run(InputFile& installer) = 0;
  // Whether the last Run failed for want of memory (an error value, not an exception): a queue
  // runs such a job once more where it is waited for, alone, so that what it reports is the
  // entry's own outcome rather than the memory the jobs beside it took.
  virtual bool RanOutOfMemory() const { return false; }
  // The bytes it decodes to: a queue starts the largest of those waiting first, so that one large
  // entry does not end the run alone.
  int64_t bytes = 0;
  // The queue's own, under its lock: where the job waits in it, whether it has run, and whether
  // it ran out of memory on another thread (to run again where it is waited for).
  size_t queueSlot = static_cast<size_t>(-1);
  bool finished = false;
  bool outOfMemory = false;

 protected:
  ~DecodeJob() = default;
};

// Decodes entries on other threads while the reader opens the files of the next ones and renames
// finished ones into place in archive order. szybki has one; the installer decodes each entry in
// turn on its own thread and links no threads.
class DecodeQueue {
 public:
  // How many jobs may be in flight at once (at least 1): the reader's window ahead, which holds a
  // temporary file and folders open for each.
  virtual size_t Depth() const = 0;
  // Whether the jobs submitted and not yet waited for leave no room for one more that decodes to
  // `bytes`: the window is bounded by what its entries decode to, so that behind one large entry
  // many small ones keep the threads busy.
  virtual bool Full(int64_t bytes) const = 0;
  virtual void Submit(DecodeJob& job) = 0;
  // Returns once job.Run has returned.
  virtual void Wait(DecodeJob& job) = 0;

 protected:
  ~DecodeQueue() = default;
};

// Told once the whole archive is checked and before anything is written, with the absolute target:
// the install notes there what its uninstaller is to remove (the entries, and which of their
// folders are not there yet), and may write its uninstaller then. Its error ends the extraction
// before the first file.
class ArchiveCheckedObserver {
 public:
  virtual Status ArchiveChecked(const ArchiveIndex& index, const std::string& target) = 0;

 protected:
  ~ArchiveCheckedObserver() = default;
};

struct ExtractEnvironment {
  FileSystem& fs;
  std::string executablePath;  // the installer's own file, read from `offset` on
  MessagePump& pump;
  const EntryNameMapper* names = nullptr;
  ArchiveCheckedObserver* checked = nullptr;
};

// True when the header was recognised and every entry was written; false when the header was not
// recognised (the label then shows the failure text and nothing is written). Damaged or unsafe
// archives, and file-system failures, are errors whose message names the entry or the file.
// Each file is written under a temporary name beside it and renamed over its own name only once
// complete and checked, so a failure never leaves half a file nor spoils an existing one.
Result<bool> ExtractPayload(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                            const std::string& password, StatusLabel& statusLabel);

// ExtractPayload with entries decoded ahead on `queue`, in a bounded window, but each file renamed
// into place only after every earlier entry was: on a failure the files of the entries before it
// are there and none after it (at most the empty folders of the window's later entries), the same
// files and the same error as one entry at a time. szybki's alone: the installer never links it.
Result<bool> ExtractPayloadAhead(const ExtractEnvironment& env, DecodeQueue& queue, int32_t offset,
                                 const std::string& targetFolder, const std::string& password,
                                 StatusLabel& statusLabel);

// Decodes an entry's PackedBlock straight from the installer into `out`, in bounded memory, and
// checks what came out: exactly its UnpackedSize (nothing for 0 or less) and, for a tagged entry,
// the CRC-32 its tag names. (Should the disk not give the pre-scan's bytes again, that CRC-32
// tells.) The reader, `szybki verify` and `to-lzh` all decode through it.
Status DecodeEntry(const ArchiveEntry& entry, InputFile& installer, OutputStream& out);

// Creates every missing folder along an absolute folder path (a drive root "C:\", a UNC root
// "\\server\share\" or, on POSIX, "/").
void ForceDirectoryPath(FileSystem& fs, const std::string& executablePath, const std::string& folder);

}  // namespace szybki
