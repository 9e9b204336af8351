// Makes the streams of many small entries side by side: worker threads encode the entries of a
// run ahead of the writer, each on one thread into memory, and the writer takes them back in plan
// order. A folder of small files then keeps every core busy, where one file at a time gives each
// file a single segment and so a single thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "pack/entry_sources.h"
#include "platform/error.h"

namespace szybki {

// Entries this small (as planned) are made ahead; larger ones are streamed in order, parsed in
// parallel within themselves.
inline constexpr int64_t AheadEntryBytes = int64_t{4} << 20;

// One entry's stream as made ahead. `tooLarge`: the file had grown past what is held in memory
// (it changed after planning), so nothing was kept; the writer makes that one itself.
struct AheadStream {
  std::vector<uint8_t> bytes;
  Result<MadeStream> made;
  bool tooLarge = false;
};

class AheadEncoder {
 public:
  // Room for the stream of an entry of AheadEntryBytes that does not compress, with its block heads.
  static constexpr size_t DefaultStreamLimit = 2 * static_cast<size_t>(AheadEntryBytes);

  // Starts workers over `entries`, which must all be Independent(), using `threads` threads in
  // all: one entry per worker while the entries outnumber the threads, else fewer workers whose
  // entries are parsed on a share of the threads each. Planned bytes of the entries being made
  // or waiting to be taken stay within `budgetBytes` (one entry always goes ahead, whatever its
  // size).
  // A stream longer than `streamLimit` bytes is dropped (tooLarge).
  AheadEncoder(std::span<const std::unique_ptr<EntrySource>> entries, int threads, int64_t budgetBytes,
               size_t streamLimit = DefaultStreamLimit);
  // Stops the workers after the entries they are making, and waits for them.
  ~AheadEncoder();
  AheadEncoder(const AheadEncoder&) = delete;
  AheadEncoder& operator=(const AheadEncoder&) = delete;

  // Waits for entry i (taken in order: 0, 1, ...) and hands over its stream.
  AheadStream Take(size_t i);

 private:
  void Work();
  bool CanStart() const;

  std::span<const std::unique_ptr<EntrySource>> entries_;
  int64_t budget_;
  size_t streamLimit_;
  int threadsPerEntry_;
  std::vector<std::unique_ptr<AheadStream>> made_;  // null until made, and again once taken
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;       // the next entry to start
  int64_t inFlight_ = 0;  // planned bytes started and not yet taken
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace szybki
