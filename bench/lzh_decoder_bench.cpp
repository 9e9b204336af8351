// Decoder kernel: LzhDecodeStream over each corpus file, packed once beforehand by our encoder
// at its default level, decoded into a discarding output. Throughput counts unpacked bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/corpus.h"
#include "lzh/lzh_decoder.h"
#include "lzh/lzh_encoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "platform/output_stream.h"

namespace szybki::bench {
namespace {

// A PackedBlock: the 4-byte UnpackedSize, then the encoder's bit stream.
std::shared_ptr<MemoryStream> PackedBlockOf(const CorpusFile& file) {
  auto bits = LzhEncodeBytes(file.bytes, EncodeLevel::Default);
  if (!bits) return nullptr;
  auto block = std::make_shared<MemoryStream>();
  uint8_t prefix[4];
  PutLe32(prefix, static_cast<uint32_t>(file.bytes.size()));
  if (!block->Write(prefix, 4) || !block->Write(bits->data(), static_cast<int32_t>(bits->size()))) return nullptr;
  return block;
}

void Decode(benchmark::State& state, std::shared_ptr<MemoryStream> block, int64_t size) {
  for (auto _ : state) {
    block->SetPosition(0);
    NullOutputStream out;
    if (!LzhDecodeStream(*block, out)) state.SkipWithError("the decoder refused our own stream");
    benchmark::DoNotOptimize(out.Written());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["ratio"] = static_cast<double>(block->Size()) / static_cast<double>(size);
}

[[maybe_unused]] const bool registered = [] {
  for (const CorpusFile& file : Corpus()) {
    auto block = PackedBlockOf(file);
    if (!block) {
      std::fprintf(stderr, "%s: the encoder failed\n", file.name.c_str());
      continue;
    }
    benchmark::RegisterBenchmark(("decode/" + file.name).c_str(), Decode, block,
                                 static_cast<int64_t>(file.bytes.size()))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace szybki::bench
