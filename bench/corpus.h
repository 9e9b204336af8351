// The benchmark corpus: every file of the shared corpus folder (SZYBKI_CORPUS, or the folder
// given at build time), read once into memory so the kernels measure coding, not the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace szybki::bench {

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// In name order; empty (with a message on stderr) when the folder cannot be read.
const std::vector<CorpusFile>& Corpus();

}  // namespace szybki::bench
