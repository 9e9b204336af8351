// Workers take the next entry under one lock, make its stream without it and hand it back under
// it again; the writer waits for each entry in turn. Each entry is encoded on one thread exactly as
// it would be alone, so the bytes do not depend on how many workers there are.
#include "pack/ahead_encoder.h"

#include <algorithm>

namespace szybki {
namespace {

// Keeps a stream in memory up to a limit, past which it refuses to grow: a file that grew after
// planning then fails here instead of filling memory, and is made again by the writer.
class BoundedBuffer final : public OutputStream {
 public:
  explicit BoundedBuffer(std::vector<uint8_t>& bytes, size_t limit) : bytes_(bytes), limit_(limit) {}
  Status Write(const void* data, int32_t n) override {
    if (bytes_.size() + static_cast<size_t>(n) > limit_) {
      overflowed_ = true;
      return Fail(ErrorKind::Io, "the packed stream outgrew the memory kept for it");
    }
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return {};
  }
  bool Overflowed() const { return overflowed_; }

 private:
  std::vector<uint8_t>& bytes_;
  size_t limit_;
  bool overflowed_ = false;
};

AheadStream MakeStream(EntrySource& entry, int threads, size_t limit) {
  AheadStream stream;
  BoundedBuffer buffer(stream.bytes, limit);
  stream.made = entry.WriteStream(buffer, {}, threads);
  if (buffer.Overflowed()) {
    stream.tooLarge = true;
    stream.bytes = {};
  }
  return stream;
}

}  // namespace

AheadEncoder::AheadEncoder(std::span<const std::unique_ptr<EntrySource>> entries, int threads, int64_t budgetBytes,
                           size_t streamLimit)
    : entries_(entries),
      budget_(budgetBytes),
      streamLimit_(streamLimit),
      threadsPerEntry_(std::max<int>(1, std::max(threads, 1) / static_cast<int>(std::max<size_t>(entries.size(), 1)))),
      made_(entries.size()) {
  const size_t count = std::min(entries.size(), static_cast<size_t>(std::max(threads, 1)));
  workers_.reserve(count);
  for (size_t t = 0; t < count; ++t) workers_.emplace_back([this] { Work(); });
}

AheadEncoder::~AheadEncoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool AheadEncoder::CanStart() const {
  return next_ < entries_.size() && (inFlight_ == 0 || inFlight_ + entries_[next_]->UnpackedBytes() <= budget_);
}

void AheadEncoder::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || next_ == entries_.size() || CanStart(); });
    if (stopping_ || next_ == entries_.size()) return;
    const size_t i = next_++;
    inFlight_ += entries_[i]->UnpackedBytes();
    lock.unlock();
    auto stream = std::make_unique<AheadStream>(MakeStream(*entries_[i], threadsPerEntry_, streamLimit_));
    lock.lock();
    made_[i] = std::move(stream);
    changed_.notify_all();
  }
}

AheadStream AheadEncoder::Take(size_t i) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return made_[i] != nullptr; });
  AheadStream stream = std::move(*made_[i]);
  made_[i].reset();
  inFlight_ -= entries_[i]->UnpackedBytes();
  changed_.notify_all();
  return stream;
}

}  // namespace szybki
