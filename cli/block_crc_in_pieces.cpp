// The packed CRC-32 of a large block taken on the command's threads: the reading of an installer
// checks every tagged block before anything else happens, and one large file's block read and
// folded in one pass was most of what verify and extract of it did before they could start.
#include "cli/block_crc_in_pieces.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "format/archive_index.h"
#include "format/bounded_reader.h"
#include "format/crc32.h"
#include "format/crc32_combine.h"

namespace szybki::cli {
namespace {

// Pieces large enough that a reader each costs little, small enough to keep every thread busy.
constexpr int64_t PieceBytes = 1 << 20;

std::atomic<int> checkThreads{1};

// The CRC-32 of `size` bytes at `offset`, read through a reader of its own; nullopt when any read
// fails or falls short (the one pass that follows says why).
std::optional<uint32_t> PieceCrc(InputFile& file, int64_t offset, int32_t size) {
  std::unique_ptr<InputFile> reader = file.OpenAnother();
  if (!reader || !reader->Seek(offset)) return std::nullopt;
  BoundedReader piece(*reader, size);
  if (!piece.Ready()) return std::nullopt;
  Crc32 crc;
  for (;;) {
    Result<std::span<const uint8_t>> bytes = piece.NextPiece();
    if (!bytes) return std::nullopt;
    if (bytes->empty()) break;
    crc.Update(*bytes);
  }
  return crc.Value();
}

// Calls job(0) .. job(count - 1) on up to `threads` threads, the caller's among them, each taking
// the next through one counter. A thread that cannot start (a capped address space) leaves its
// share to the others.
template <class Job>
void OnThreads(size_t count, int threads, const Job& job) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < std::min(count, static_cast<size_t>(threads)); ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

std::optional<uint32_t> BlockCrcOnThreads(InputFile& file, int64_t offset, int32_t size, uint32_t before) {
  if (!file.OpenAnother()) return std::nullopt;  // a file read through one reader only
  const size_t pieces = static_cast<size_t>((int64_t{size} + PieceBytes - 1) / PieceBytes);
  std::vector<std::optional<uint32_t>> crcs(pieces);
  OnThreads(pieces, checkThreads.load(std::memory_order_relaxed), [&](size_t i) {
    const int64_t start = static_cast<int64_t>(i) * PieceBytes;
    crcs[i] = PieceCrc(file, offset + start, static_cast<int32_t>(std::min<int64_t>(PieceBytes, size - start)));
  });
  uint32_t crc = before;
  for (size_t i = 0; i < pieces; ++i) {
    if (!crcs[i]) return std::nullopt;
    const int64_t start = static_cast<int64_t>(i) * PieceBytes;
    crc = Crc32Combine(crc, *crcs[i], std::min<int64_t>(PieceBytes, size - start));
  }
  return crc;
}

}  // namespace

void CheckLargeBlocksOnThreads(int threads) {
  checkThreads.store(std::max(threads, 1), std::memory_order_relaxed);
  CheckLargeBlocksWith(threads > 1 ? BlockCrcOnThreads : nullptr);
}

}  // namespace szybki::cli
