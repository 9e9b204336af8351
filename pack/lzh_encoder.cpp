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
#include "platform/memory_stream.h"

namespace szybki {
namespace {

constexpr int64_t kSegmentBytes = 1 << 17;   // input parsed per round
constexpr size_t kRegionTokens = 1 << 16;    // tokens split into blocks at a time
constexpr size_t kOutputChunk = 1 << 16;     // coded bytes collected before a write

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
      return {12, 48, {2048, 4}, true, {}, {1, 0, 24}};
    case EncodeLevel::Best:
      break;
  }
  // Past 256 nothing longer exists, so the chains end at the first full-length match.
  return {256, lzh::MaxMatch, {128, 64}, true, {}, {3, 2, 128}};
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
  return std::min(end, position + kSegmentBytes);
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

Status EncodeOptimal(InputWindow& window, const LevelSettings& settings, BlockStream& blocks,
                     const std::function<void(int64_t)>& progress, int64_t& position) {
  MatchFinder finder(window, settings.maxChain, settings.niceLength);
  OptimalParser parser(window, finder, settings.shortestPath);
  for (;;) {
    Result<int64_t> shift = window.Fill(position);
    if (!shift) return std::unexpected(shift.error());
    finder.Rebase(*shift);
    if (window.AtEof() && position >= window.End()) break;
    const int64_t limit = RoundLimit(window, position);
    for (const std::vector<LzToken>& block : parser.ParseSegment(position, limit, settings.split)) {
      if (Status s = blocks.WriteBlock(block); !s) return s;
    }
    position = limit;
    if (progress) progress(position);
  }
  return {};
}

}  // namespace

Result<EncodeStats> LzhEncode(InputFile& input, EncodeLevel level, OutputStream& output,
                              const std::function<void(int64_t)>& progress) {
  const LevelSettings settings = SettingsFor(level);
  InputWindow window(input, kSegmentBytes + lzh::MaxMatch);
  BlockStream blocks(output);
  int64_t position = 0;
  const Status parsed = settings.optimal
                            ? EncodeOptimal(window, settings, blocks, progress, position)
                            : EncodeLazy(window, settings, blocks, progress, position);
  if (!parsed) return std::unexpected(parsed.error());
  if (Status s = blocks.Finish(); !s) return std::unexpected(s.error());
  return EncodeStats{position, blocks.Written()};
}

Result<std::vector<uint8_t>> LzhEncodeBytes(std::span<const uint8_t> data, EncodeLevel level) {
  MemoryInputFile input(data);
  MemoryStream output;
  Result<EncodeStats> stats = LzhEncode(input, level, output);
  if (!stats) return std::unexpected(stats.error());
  return output.Bytes();
}

}  // namespace szybki
