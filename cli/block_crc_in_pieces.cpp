// The packed CRC-32s of an installer's larger blocks taken on the command's threads: every reading
// checks each tagged block before anything else happens, and that pass over the payload on one
// thread was most of what verify and extract of one large file did before they could start.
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
#include "format/crc32.h"
#include "format/crc32_combine.h"

namespace szybki::cli {
namespace {

// A large block is read in pieces of this much, and small ones in runs of about as much, each
// run through one reader: large enough that a reader costs little, small enough to keep every
// thread busy.
constexpr int64_t PieceBytes = 1 << 20;

std::atomic<int> checkThreads{1};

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

// A stretch of one block: the whole of a small one, or a piece of a large one.
struct Piece {
  size_t block;
  int64_t start;  // in the block
  int32_t size;
};

// Reads n bytes to nowhere.
bool Skip(InputFile& reader, int64_t n, std::vector<uint8_t>& buffer) {
  for (int64_t left = n; left > 0;) {
    const auto want = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
    Result<int32_t> got = reader.Read(buffer.data(), want);
    if (!got || *got != want) return false;
    left -= want;
  }
  return true;
}

// The bytes between two blocks (the next entry's record) that a reader steps over by reading
// them: reading on in order keeps its read-ahead growing, where a seek would start it afresh.
constexpr int64_t ReadOver = 4096;

// The CRC-32 of the piece's bytes, going on from `before` (a block's first piece) or from
// nothing; nullopt when the file does not give them all.
std::optional<uint32_t> PieceCrc(InputFile& reader, const BlockToCheck& block, const Piece& piece,
                                 std::vector<uint8_t>& buffer) {
  const int64_t at = block.offset + piece.start;
  const int64_t gap = at - reader.Position();
  if (gap > 0 && gap <= ReadOver ? !Skip(reader, gap, buffer) : !reader.Seek(at)) return std::nullopt;
  Crc32 crc = piece.start == 0 ? Crc32(block.before) : Crc32();
  for (int32_t left = piece.size; left > 0;) {
    const auto want = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(left), buffer.size()));
    Result<int32_t> got = reader.Read(buffer.data(), want);
    if (!got || *got != want) return std::nullopt;
    crc.Update(buffer.data(), static_cast<size_t>(want));
    left -= want;
  }
  return crc.Value();
}

void BlockCrcsOnThreads(InputFile& file, std::span<const BlockToCheck> blocks,
                        std::span<std::optional<uint32_t>> crcs) {
  if (!file.OpenAnother()) return;  // a file read through one reader only: every block in one pass
  std::vector<Piece> pieces;
  for (size_t b = 0; b < blocks.size(); ++b) {
    int64_t start = 0;
    do {
      const auto size = static_cast<int32_t>(std::min<int64_t>(PieceBytes, blocks[b].size - start));
      pieces.push_back({b, start, std::max(size, 0)});
      start += PieceBytes;
    } while (start < blocks[b].size);
  }
  // Runs of pieces that follow each other in the file, of about PieceBytes together.
  std::vector<size_t> runStarts;
  int64_t runBytes = PieceBytes;
  for (size_t p = 0; p < pieces.size(); ++p) {
    if (runBytes >= PieceBytes) {
      runStarts.push_back(p);
      runBytes = 0;
    }
    runBytes += pieces[p].size;
  }
  runStarts.push_back(pieces.size());
  std::vector<std::optional<uint32_t>> pieceCrcs(pieces.size());
  OnThreads(runStarts.size() - 1, checkThreads.load(std::memory_order_relaxed), [&](size_t run) {
    // Without a reader or a buffer these blocks go the one pass.
    std::unique_ptr<InputFile> reader = file.OpenAnother();
    if (!reader) return;
    std::vector<uint8_t> buffer;
    try {
      buffer.resize(64 * 1024);
    } catch (const std::bad_alloc&) {
      return;
    }
    for (size_t p = runStarts[run]; p < runStarts[run + 1]; ++p) {
      pieceCrcs[p] = PieceCrc(*reader, blocks[pieces[p].block], pieces[p], buffer);
    }
  });
  // A block's pieces joined in order: the first went on from `before`, each later one is added by
  // its length.
  for (size_t p = 0; p < pieces.size();) {
    const size_t b = pieces[p].block;
    std::optional<uint32_t> crc = pieceCrcs[p];
    for (++p; p < pieces.size() && pieces[p].block == b; ++p) {
      if (crc && pieceCrcs[p]) {
        crc = Crc32Combine(*crc, *pieceCrcs[p], pieces[p].size);
      } else {
        crc.reset();
      }
    }
    crcs[b] = crc;
  }
}

}  // namespace

void CheckBlocksOnThreads(int threads) {
  checkThreads.store(std::max(threads, 1), std::memory_order_relaxed);
  CheckBlocksWith(threads > 1 ? BlockCrcsOnThreads : nullptr);
}

}  // namespace szybki::cli
