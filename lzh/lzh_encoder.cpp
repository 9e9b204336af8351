// The encoder's driver: reads the input segment by segment (the fast level through a sliding
// window, the others a batch of segments at a time, parsed in parallel), parses it into tokens at
// the chosen level, groups the tokens into blocks chosen by cost and streams the coded blocks
// out. Memory is a batch of segments, their tokens and the parsers' tables, whatever the size of
// the input.
#include "lzh/lzh_encoder.h"

#include <algorithm>
#include <optional>

#include "format/lzh_format.h"
#include "lzh/bit_writer.h"
#include "lzh/block_splitter.h"
#include "lzh/greedy_parser.h"
#include "lzh/input_window.h"
#include "lzh/lzh_block_writer.h"
#include "lzh/match_finder.h"
#include "lzh/optimal_parser.h"
#include "lzh/parallel_for.h"
#include "platform/memory_input_file.h"
#include "platform/memory_stream.h"

namespace szybki {
namespace {

constexpr size_t SegmentBytes = 1 << 17;  // input parsed per round
constexpr size_t RegionTokens = 1 << 16;  // tokens split into blocks at a time
constexpr size_t OutputChunk = 1 << 16;   // coded bytes collected before a write
// Parsing threads at most: past this the batch buffers grow for little more speed.
constexpr int MaxThreads = 8;

struct LevelSettings {
  int maxChain;
  int niceLength;
  SplitSettings split;
  bool optimal;  // shortest-path parse; greedy otherwise
  OptimalParserSettings shortestPath;
};

LevelSettings SettingsFor(EncodeLevel level) {
  switch (level) {
    case EncodeLevel::Fast:
      return {8, 32, {8192, 1}, false, {}};
    case EncodeLevel::Default:
      return {16, 48, {2048, 4}, true, {1, 0, 24, MatchSearch::Nearest}};
    case EncodeLevel::Best:
      break;
  }
  // Past 256 nothing longer exists, so the chains end at the first full-length match. The deep
  // search over 128 candidates of the 4-byte chains and two segment passes gave, on the corpus,
  // 0.08% more output than three passes over the longest match of every distance class along 256
  // of the 3-byte chains, in half the time.
  return {128, lzh::MaxMatch, {128, 64}, true, {2, 2, 128, MatchSearch::Deep}};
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
    return bits_.Bytes().size() >= OutputChunk ? Drain() : Status{};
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
  // Bits of the stream so far: where the next block's head starts.
  int64_t BitPosition() const { return written_ * 8 + bits_.BitCount(); }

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
  return std::min(end, position + static_cast<int64_t>(SegmentBytes));
}

// At each independent segment's start the tokens so far become blocks and the match finder starts
// afresh, so that no match reaches back before it; no round and no match runs past the next one.
Status EncodeGreedy(InputWindow& window, const LevelSettings& settings, BlockStream& blocks,
                    const std::function<void(int64_t)>& progress, int64_t& position, int64_t segmentBytes,
                    std::vector<SegmentStart>& segments) {
  std::optional<MatchFinder> finder;
  finder.emplace(window, settings.maxChain, settings.niceLength);
  std::vector<LzToken> tokens;
  for (;;) {
    Result<int64_t> shift = window.Fill(position);
    if (!shift) return std::unexpected(shift.error());
    finder->Rebase(*shift);
    if (window.AtEof() && position >= window.End()) break;
    int64_t next = INT64_MAX;  // the next segment's start
    if (segmentBytes > 0) {
      next = (position / segmentBytes + 1) * segmentBytes;
      if (position % segmentBytes == 0 && position > 0 && (segments.empty() || segments.back().output < position)) {
        if (Status s = blocks.WriteSplit(tokens, settings.split); !s) return s;
        tokens.clear();
        segments.push_back({blocks.BitPosition(), static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX))});
        finder.emplace(window, settings.maxChain, settings.niceLength);
      }
    }
    position = ParseGreedy(window, *finder, position, std::min(RoundLimit(window, position), next),
                           std::min(window.End(), next), tokens);
    size_t done = 0;
    for (; tokens.size() - done >= RegionTokens; done += RegionTokens) {
      if (Status s = blocks.WriteSplit(std::span(tokens).subspan(done, RegionTokens), settings.split); !s) return s;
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
  InputWindow window(bytes, static_cast<int64_t>(SegmentBytes) + lzh::MaxMatch);
  (void)window.Fill(0);  // reading memory cannot fail, and the whole slice fits
  MatchFinder finder(window, settings.maxChain, settings.niceLength, settings.shortestPath.search == MatchSearch::Deep);
  OptimalParser parser(window, finder, settings.shortestPath);
  return parser.ParseSegment(static_cast<int64_t>(history), static_cast<int64_t>(slice.size()), settings.split);
}

// Whole segments of input after the window's worth of history that comes before them.
struct Batch {
  std::vector<uint8_t> bytes;
  size_t history = 0;
  int64_t first = 0;        // the input offset of the first segment
  int64_t independent = 0;  // segments starting at a multiple of this see no history (0: none)

  size_t Segments() const { return (bytes.size() - history + SegmentBytes - 1) / SegmentBytes; }
  size_t Start(size_t i) const { return history + i * SegmentBytes; }
  size_t End(size_t i) const { return std::min(Start(i) + SegmentBytes, bytes.size()); }
  int64_t InputOffset(size_t i) const { return first + static_cast<int64_t>(i * SegmentBytes); }
  bool Independent(size_t i) const { return independent > 0 && InputOffset(i) % independent == 0; }
  // Bytes before segment i that its matches may reach: a window, fewer at the input's start, none
  // at an independent segment's.
  size_t HistoryOf(size_t i) const { return Independent(i) ? 0 : std::min<size_t>(Start(i), lzh::WindowSize); }
  // Segment i after its history.
  std::span<const uint8_t> Slice(size_t i) const {
    return std::span(bytes).subspan(Start(i) - HistoryOf(i), End(i) - Start(i) + HistoryOf(i));
  }
};

// Moves the last window of the batch to its front as history and reads up to `segments` more
// segments behind it. Returns false at the end of the input. The buffer grows a segment at a
// time, and never past what the input has left, so a small input costs little to set up.
Result<bool> ReadBatch(InputFile& input, Batch& batch, size_t segments) {
  batch.history = std::min<size_t>(batch.bytes.size(), lzh::WindowSize);
  batch.bytes.erase(batch.bytes.begin(), batch.bytes.end() - static_cast<ptrdiff_t>(batch.history));
  size_t filled = batch.history;
  const size_t full = filled + segments * SegmentBytes;
  while (filled < full) {
    // The size the input reports only bounds each step; reading goes on until it returns nothing.
    const int64_t left = std::max<int64_t>(input.Size() - input.Position(), 0) + 1;
    batch.bytes.resize(filled + std::min({SegmentBytes, full - filled, static_cast<size_t>(left)}));
    Result<int32_t> got = input.Read(batch.bytes.data() + filled, static_cast<int32_t>(batch.bytes.size() - filled));
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    filled += static_cast<size_t>(*got);
  }
  batch.bytes.resize(filled);
  return filled > batch.history;
}

// Reads the input a batch of segments at a time, parses the batch's segments in parallel and
// writes their blocks in order, noting where each independent one after the first starts.
Status EncodeOptimal(InputFile& input, const LevelSettings& settings, BlockStream& blocks,
                     const std::function<void(int64_t)>& progress, int64_t& position, int threads, int64_t segmentBytes,
                     std::vector<SegmentStart>& segments) {
  const size_t batchSegments = 2 * static_cast<size_t>(threads);
  Batch batch;
  batch.independent = segmentBytes;
  std::vector<std::vector<std::vector<LzToken>>> parsed(batchSegments);
  for (;;) {
    Result<bool> more = ReadBatch(input, batch, batchSegments);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    batch.first = position;
    ParallelFor(batch.Segments(), threads,
                [&](size_t i) { parsed[i] = ParseSlice(batch.Slice(i), batch.HistoryOf(i), settings); });
    for (size_t i = 0; i < batch.Segments(); ++i) {
      if (position > 0 && batch.Independent(i))
        segments.push_back({blocks.BitPosition(), static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX))});
      for (const std::vector<LzToken>& block : parsed[i]) {
        if (Status s = blocks.WriteBlock(block); !s) return s;
      }
      position += static_cast<int64_t>(batch.End(i) - batch.Start(i));
      if (progress) progress(position);
    }
  }
}

}  // namespace

Result<EncodeStats> LzhEncode(InputFile& input, EncodeLevel level, OutputStream& output,
                              const std::function<void(int64_t)>& progress, int threads, int64_t segmentBytes) {
  const LevelSettings settings = SettingsFor(level);
  BlockStream blocks(output);
  int64_t position = 0;
  std::vector<SegmentStart> segments;
  Status parsed;
  if (settings.optimal) {
    parsed = EncodeOptimal(input, settings, blocks, progress, position,
                           threads > 0 ? threads : WorkerThreads(MaxThreads), segmentBytes, segments);
  } else {
    InputWindow window(input, static_cast<int64_t>(SegmentBytes) + lzh::MaxMatch);
    parsed = EncodeGreedy(window, settings, blocks, progress, position, segmentBytes, segments);
  }
  if (!parsed) return std::unexpected(parsed.error());
  if (Status s = blocks.Finish(); !s) return std::unexpected(s.error());
  return EncodeStats{position, blocks.Written(), std::move(segments)};
}

Result<std::vector<uint8_t>> LzhEncodeBytes(std::span<const uint8_t> data, EncodeLevel level, int threads) {
  MemoryInputFile input(data);
  MemoryStream output;
  Result<EncodeStats> stats = LzhEncode(input, level, output, {}, threads);
  if (!stats) return std::unexpected(stats.error());
  return output.Bytes();
}

}  // namespace szybki
