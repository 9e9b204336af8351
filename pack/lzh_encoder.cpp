// The encoder's driver: reads the input through a sliding window segment by segment, parses it
// into tokens at the chosen level, groups the tokens into blocks chosen by cost and streams the
// coded blocks out. Memory is the window, one segment's tokens and the coder's tables, whatever
// the size of the input.
#include "pack/lzh_encoder.h"

#include <algorithm>

#include "extract/lzh_format.h"
#include "pack/bit_writer.h"
#include "pack/block_splitter.h"
#include "pack/input_window.h"
#include "pack/lazy_parser.h"
#include "pack/lzh_block_writer.h"
#include "pack/match_finder.h"
#include "pack/memory_input_file.h"
#include "pack/optimal_parser.h"
#include "pack/parallel_for.h"
#include "platform/memory_stream.h"

namespace szybki {
namespace {

constexpr size_t kSegmentBytes = 1 << 17;    // input parsed per round
constexpr size_t kRegionTokens = 1 << 16;    // tokens split into blocks at a time
constexpr size_t kOutputChunk = 1 << 16;     // coded bytes collected before a write
// Parsing threads at most: past this the batch buffers grow for little more speed.
constexpr int kMaxThreads = 8;

struct LevelSettings {
  int maxChain;
  int niceLength;
  SplitSettings split;
  bool optimal;
  LazyParserSettings lazy;
  OptimalParserSettings shortestPath;
};

LevelSettings SettingsFor(EncodeLevel level) {
  switch (level) {
    case EncodeLevel::Fast:
      return {8, 32, {8192, 1}, false, {false, 0}, {}};
    case EncodeLevel::Default:
      return {16, 48, {2048, 4}, true, {}, {1, 0, 24, false}};
    case EncodeLevel::Best:
      break;
  }
  // Past 256 nothing longer exists, so the chains end at the first full-length match.
  return {256, lzh::MaxMatch, {128, 64}, true, {}, {3, 2, 128, true}};
}

// Codes blocks into bits and hands the finished bytes to the output in large writes.
class BlockStream {
 public:
  explicit BlockStream(OutputStream& output) : output_(output) {}

  Status WriteBlock(std::span<const LzToken> tokens) {
    BlockStats stats;
    for (const LzToken t : tokens) stats.Add(t);
    const BlockCodes codes = CodesFor(stats);
    WriteBlockHead(bits_, codes, stats.tokens);
    WriteBlockTokens(bits_, codes, tokens);
    return bits_.Bytes().size() >= kOutputChunk ? Drain() : Status{};
  }

  Status WriteSplit(std::span<const LzToken> tokens, const SplitSettings& split) {
    for (const uint32_t count : ChooseBlocks(tokens, split)) {
      if (Status s = WriteBlock(tokens.first(count)); !s) return s;
      tokens = tokens.subspan(count);
    }
    return {};
  }

  Status Finish() {
    bits_.Flush();
    return Drain();
  }
  int64_t Written() const { return written_; }

 private:
  Status Drain() {
    const std::vector<uint8_t>& bytes = bits_.Bytes();
    if (bytes.empty()) return {};
    if (Status s = output_.Write(bytes.data(), static_cast<int32_t>(bytes.size())); !s) return s;
    written_ += static_cast<int64_t>(bytes.size());
    bits_.DropCompleteBytes();
    return {};
  }

  OutputStream& output_;
  BitWriter bits_;
  int64_t written_ = 0;
};

// The end of what one round may parse: a segment, keeping a full match of lookahead unless
// the input has ended.
int64_t RoundLimit(const InputWindow& window, int64_t position) {
  const int64_t end = window.AtEof() ? window.End() : window.End() - lzh::MaxMatch;
  return std::min(end, position + static_cast<int64_t>(kSegmentBytes));
}

Status EncodeLazy(InputWindow& window, const LevelSettings& settings, BlockStream& blocks,
                  const std::function<void(int64_t)>& progress, int64_t& position) {
  MatchFinder finder(window, settings.maxChain, settings.niceLength);
  std::vector<LzToken> tokens;
  for (;;) {
    Result<int64_t> shift = window.Fill(position);
    if (!shift) return std::unexpected(shift.error());
    finder.Rebase(*shift);
    if (window.AtEof() && position >= window.End()) break;
    position = ParseLazy(window, finder, settings.lazy, position, RoundLimit(window, position), tokens);
    size_t done = 0;
    for (; tokens.size() - done >= kRegionTokens; done += kRegionTokens) {
      if (Status s = blocks.WriteSplit(std::span(tokens).subspan(done, kRegionTokens), settings.split); !s) return s;
    }
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<ptrdiff_t>(done));
    if (progress) progress(position);
  }
  return blocks.WriteSplit(tokens, settings.split);
}

// One segment's parse from its bytes alone: the history before it only fills the chains, and
// matches stay inside the segment. So segments parse independently, in any order, on any thread.
std::vector<std::vector<LzToken>> ParseSlice(std::span<const uint8_t> slice, size_t history,
                                             const LevelSettings& settings) {
  MemoryInputFile bytes(slice);
  InputWindow window(bytes, static_cast<int64_t>(kSegmentBytes) + lzh::MaxMatch);
  (void)window.Fill(0);  // reading memory cannot fail, and the whole slice fits
  MatchFinder finder(window, settings.maxChain, settings.niceLength);
  OptimalParser parser(window, finder, settings.shortestPath);
  return parser.ParseSegment(static_cast<int64_t>(history), static_cast<int64_t>(slice.size()), settings.split);
}

// Reads up to `want` bytes after the first `keep` of buffer; returns the bytes now held.
Result<size_t> ReadBatch(InputFile& input, std::vector<uint8_t>& buffer, size_t keep, size_t want) {
  buffer.resize(keep + want);
  size_t filled = keep;
  while (filled < buffer.size()) {
    const auto room = static_cast<int32_t>(buffer.size() - filled);
    Result<int32_t> got = input.Read(buffer.data() + filled, room);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    filled += static_cast<size_t>(*got);
  }
  buffer.resize(filled);
  return filled;
}

// Keeps the window's worth of bytes at the end of buffer as the next batch's history.
size_t KeepHistory(std::vector<uint8_t>& buffer) {
  const size_t keep = std::min<size_t>(buffer.size(), lzh::WindowSize);
  buffer.erase(buffer.begin(), buffer.end() - static_cast<ptrdiff_t>(keep));
  return keep;
}

// Reads the input a batch of segments at a time, parses the batch's segments in parallel and
// writes their blocks in order.
Status EncodeOptimal(InputFile& input, const LevelSettings& settings, BlockStream& blocks,
                     const std::function<void(int64_t)>& progress, int64_t& position, int threads) {
  const size_t batchSegments = 2 * static_cast<size_t>(threads);
  std::vector<uint8_t> buffer;
  std::vector<std::vector<std::vector<LzToken>>> parsed(batchSegments);
  for (;;) {
    const size_t history = KeepHistory(buffer);
    Result<size_t> held = ReadBatch(input, buffer, history, batchSegments * kSegmentBytes);
    if (!held) return std::unexpected(held.error());
    if (*held == history) return {};
    const size_t segments = (*held - history + kSegmentBytes - 1) / kSegmentBytes;
    ParallelFor(segments, threads, [&](size_t i) {
      const size_t start = history + i * kSegmentBytes;
      const size_t from = start - std::min<size_t>(start, lzh::WindowSize);
      const size_t end = std::min(start + kSegmentBytes, *held);
      parsed[i] = ParseSlice(std::span(buffer).subspan(from, end - from), start - from, settings);
    });
    for (size_t i = 0; i < segments; ++i) {
      for (const std::vector<LzToken>& block : parsed[i]) {
        if (Status s = blocks.WriteBlock(block); !s) return s;
      }
      position += static_cast<int64_t>(std::min(kSegmentBytes, *held - history - i * kSegmentBytes));
      if (progress) progress(position);
    }
  }
}

}  // namespace

Result<EncodeStats> LzhEncode(InputFile& input, EncodeLevel level, OutputStream& output,
                              const std::function<void(int64_t)>& progress, int threads) {
  const LevelSettings settings = SettingsFor(level);
  BlockStream blocks(output);
  int64_t position = 0;
  Status parsed;
  if (settings.optimal) {
    parsed = EncodeOptimal(input, settings, blocks, progress, position, threads > 0 ? threads : WorkerThreads(kMaxThreads));
  } else {
    InputWindow window(input, static_cast<int64_t>(kSegmentBytes) + lzh::MaxMatch);
    parsed = EncodeLazy(window, settings, blocks, progress, position);
  }
  if (!parsed) return std::unexpected(parsed.error());
  if (Status s = blocks.Finish(); !s) return std::unexpected(s.error());
  return EncodeStats{position, blocks.Written()};
}

Result<std::vector<uint8_t>> LzhEncodeBytes(std::span<const uint8_t> data, EncodeLevel level, int threads) {
  MemoryInputFile input(data);
  MemoryStream output;
  Result<EncodeStats> stats = LzhEncode(input, level, output, {}, threads);
  if (!stats) return std::unexpected(stats.error());
  return output.Bytes();
}

}  // namespace szybki
