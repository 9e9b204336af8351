// Loads the corpus once per benchmark process.
#include "bench/corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace szybki::bench {
namespace {

namespace fs = std::filesystem;

std::string CorpusFolder() {
  const char* folder = std::getenv("SZYBKI_CORPUS");
  // A variable set to nothing counts as unset.
  return folder && *folder ? folder : SZYBKI_CORPUS_DIR;
}

std::vector<CorpusFile> LoadFolder(const fs::path& folder) {
  std::vector<CorpusFile> files;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back(
        {entry.path().filename().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  if (error) std::fprintf(stderr, "%s: %s\n", folder.string().c_str(), error.message().c_str());
  // Directory order is unspecified; sorting keeps the benchmarks in the same order between runs.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

}  // namespace

const std::vector<CorpusFile>& Corpus() {
  // Loaded at the first call and never changed, so benchmarks may keep pointers to its elements
  // until the process ends.
  static const std::vector<CorpusFile> files = LoadFolder(CorpusFolder());
  return files;
}

}  // namespace szybki::bench
