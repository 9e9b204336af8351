// Encoder kernel: LzhEncode over each corpus file at each level, streamed from memory into a
// discarding output, so the figure is the encoder's alone. Throughput counts input bytes; the
// "ratio" counter is packed size / input size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "lzh/lzh_encoder.h"
#include "platform/memory_input_file.h"
#include "platform/output_stream.h"

namespace szybki::bench {
namespace {

struct Level {
  EncodeLevel level;
  const char* name;
};
constexpr Level Levels[] = {
    {EncodeLevel::Fast, "fast"}, {EncodeLevel::Default, "default"}, {EncodeLevel::Best, "best"}};

void Encode(benchmark::State& state, const CorpusFile* file, EncodeLevel level) {
  int64_t packed = 0;
  for (auto _ : state) {
    MemoryInputFile input(file->bytes);
    NullOutputStream out;
    if (!LzhEncode(input, level, out)) state.SkipWithError("the encoder failed");
    packed = out.Written();
  }
  const auto size = static_cast<int64_t>(file->bytes.size());
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(size);
}

[[maybe_unused]] const bool registered = [] {
  for (const Level& level : Levels) {
    for (const CorpusFile& file : Corpus()) {
      benchmark::RegisterBenchmark(("encode/" + std::string(level.name) + "/" + file.name).c_str(), Encode, &file,
                                   level.level)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace szybki::bench
